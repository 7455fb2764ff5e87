#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "outreach/DonationInfo.h"
#include "outreach/DonationSettings.h"
#include "outreach/JsonHelper.h"
#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Prefs.h"
#include "support/TestEnv.h"
#include "util/Sys.h"

namespace {

// This is byte for byte what UserInfoForDonate writes for this id and English, number 10. A change
// in member order or spacing would alter the hash and break the reply checks as well as the
// request test.
const std::string kRequest = R"({"uniqueID":"0123456789abcdef0123456789abcdef","sysLang":10})";
const std::string kSecret = "S3cretS3cretS3cretS3cretS3cretS3cretABC";

std::string Hash(const std::string& texts) {
    // The order is request, entry texts, secret, joined without separators. An empty texts
    // argument stands for a reply without entries.
    return Sys::MD5(kRequest + texts + kSecret);
}

// The line feed at the end leaves an empty last line after splitting, which reading must tolerate.
std::string Reply(const std::string& json) {
    return "{json}\n" + json + "\n";
}

}  // namespace

TEST(DonationRequest, IsWrittenWithoutWhiteSpaceInItsMemberOrder) {
    UserInfoForDonate user{"0123456789abcdef0123456789abcdef", SystemLanguage::English};
    EXPECT_EQ(user.ToJson(), kRequest);
    user.sysLang = SystemLanguage::Russian;
    EXPECT_EQ(user.ToJson(), R"({"uniqueID":"0123456789abcdef0123456789abcdef","sysLang":30})");
    // An id from a damaged store cannot break out of its string.
    user.uniqueID = "a\"b";
    // The quote inside the id is escaped, so the text stays one valid JSON object with the same
    // two members.
    EXPECT_EQ(user.ToJson(), R"({"uniqueID":"a\"b","sysLang":30})");
}

TEST(DonationRequest, FormIsUrlEncodedUtf8) {
    EXPECT_EQ(Http::EncodeForm({{"getdonationinfo", R"({"a":1})"}}), "getdonationinfo=%7B%22a%22%3A1%7D");
    // A space becomes %20 rather than +, and the Cyrillic letter becomes its two UTF-8 bytes, D0
    // and B6. The characters ~ . _ - stay as they are, and an empty value still writes its name
    // and the equals sign.
    EXPECT_EQ(Http::EncodeForm({{"x", "a b&c=ж~._-"}, {"y", ""}}), "x=a%20b%26c%3D%D0%B6~._-&y=");
}

// A body with n line feeds gives n + 1 lines, so "\n\n" gives three empty ones and an empty body
// gives one. Keeping the carriage return is what later makes a CR LF reply miss the marker.
TEST(DonationReply, SplitsAtEveryLineFeedKeepingEmptyLinesAndCarriageReturns) {
    struct Case {
        std::string body;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"", {""}},
        {"{json}", {"{json}"}},
        {"{json}\n{}\n", {"{json}", "{}", ""}},
        {"a\r\nb\r\n", {"a\r", "b\r", ""}},
        {"\n\n", {"", "", ""}},
    };
    for (const auto& c : cases) {
        auto got = DonationReply::SplitLines(c.body);
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.end()), c.lines) << c.body;
    }
}

// result tells how far reading got, and checkPassed whether the hash matched. They are separate
// because a reply can be readable Content and still fail the check; for the other results
// checkPassed is false.
TEST(DonationReply, OutcomeOfEachKindOfBody) {
    // No entries are present, so the hash covers only the request and the secret.
    const std::string good = R"({"placeType":1,"hash":")" + Hash("") + R"(","title":"T"})";
    struct Case {
        const char* what;
        std::string body;
        DonationReply::Result result;
        bool passed;
    };
    // The first line must be exactly the marker; an added space, a carriage return or upper case
    // gives NoMarker. The lines after it are read as one JSON text, so the object may be spread
    // over several. A single entry of unknown type makes the whole reply Unreadable, and placeType
    // -1 means NoContent even with a correct hash.
    const Case cases[] = {
        {"marker, object, final line feed", Reply(good), DonationReply::Result::Content, true},
        {"no final line feed", "{json}\n" + good, DonationReply::Result::Content, true},
        {"object spread over lines", "{json}\n{\"placeType\":1,\n\"hash\":\"" + Hash("") + "\"}\n",
         DonationReply::Result::Content, true},
        {"CR LF lines", "{json}\r\n" + good + "\r\n", DonationReply::Result::NoMarker, false},
        {"an error page", "<html>502 Bad Gateway</html>", DonationReply::Result::NoMarker, false},
        {"empty body", "", DonationReply::Result::NoMarker, false},
        {"marker with a space", "{json} \n" + good, DonationReply::Result::NoMarker, false},
        {"upper-case marker", "{JSON}\n" + good, DonationReply::Result::NoMarker, false},
        {"marker only", "{json}", DonationReply::Result::Unreadable, false},
        {"broken JSON", Reply(R"({"placeType":1,"title":)"), DonationReply::Result::Unreadable, false},
        {"JSON but not an object", Reply("[1,2]"), DonationReply::Result::Unreadable, false},
        {"invalid UTF-8", Reply("{\"title\":\"\xff\"}"), DonationReply::Result::Unreadable, false},
        {"unknown entry type", Reply(R"({"placeType":1,"donationStrings":[{"type":3}]})"),
         DonationReply::Result::Unreadable, false},
        {"negative entry type", Reply(R"({"placeType":1,"donationStrings":[{"type":-1}]})"),
         DonationReply::Result::Unreadable, false},
        {"placeType -1", Reply(R"({"placeType":-1,"hash":")" + Hash("") + "\"}"),
         DonationReply::Result::NoContent, false},
        {"upper-case hash",
         Reply(R"({"placeType":0,"hash":")" +
               [] {
                   // The upper-case hash is made in place from the correct one, so letter case is
                   // the only difference and the check must still fail.
                   std::string h = Hash("");
                   for (char& c : h) c = char(std::toupper(static_cast<unsigned char>(c)));
                   return h;
               }() +
               "\"}"),
         DonationReply::Result::Content, false},
        {"wrong hash", Reply(R"({"placeType":0,"hash":")" + Sys::MD5("other") + "\"}"),
         DonationReply::Result::Content, false},
        {"no hash", Reply(R"({"placeType":0})"), DonationReply::Result::Content, false},
    };
    for (const auto& c : cases) {
        DonationReply r = DonationReply::Read(c.body, kRequest, kSecret);
        EXPECT_EQ(r.result, c.result) << c.what;
        EXPECT_EQ(r.checkPassed, c.passed) << c.what;
    }
}

TEST(DonationReply, CheckCoversEveryEntryTextAsReceivedInOrder) {
    // The third entry has no text and adds nothing to the hash, and the title "Card" is not part
    // of it either.
    const std::string entries =
        R"([{"type":0,"title":"Card","text":"1234 5678 9012 3456"},{"type":2,"text":"a\\b"},{"type":1}])";
    // The texts as received: the spaces and the single backslash stay.
    const std::string hash = Hash("1234 5678 9012 3456a\\b");
    DonationReply r = DonationReply::Read(
        Reply(R"({"placeType":0,"hash":")" + hash + R"(","donationStrings":)" + entries + "}"), kRequest,
        kSecret);
    ASSERT_EQ(r.result, DonationReply::Result::Content);
    EXPECT_TRUE(r.checkPassed);
    // The same reply with the entries swapped, or checked with another request, fails.
    const std::string swapped = R"([{"type":2,"text":"a\\b"},{"type":0,"text":"1234 5678 9012 3456"}])";
    EXPECT_FALSE(DonationReply::Read(Reply(R"({"hash":")" + hash + R"(","donationStrings":)" + swapped + "}"),
                                     kRequest, kSecret)
                     .checkPassed);
    // The entries are untouched here and only the request differs, so a reply made for one user is
    // not accepted for another.
    EXPECT_FALSE(DonationReply::Read(Reply(R"({"hash":")" + hash + R"(","donationStrings":)" + entries + "}"),
                                     R"({"uniqueID":"x","sysLang":10})", kSecret)
                     .checkPassed);
    // Without a secret nothing is accepted, not even a hash of the request alone.
    EXPECT_FALSE(
        DonationReply::Read(Reply(R"({"hash":")" + Sys::MD5(kRequest) + "\"}"), kRequest, "").checkPassed);
}

// A member of the wrong type is treated as if it were absent and does not spoil its neighbours.
// The object stays readable, and each affected field gets its empty value: an empty text, 0 or a
// colour part of 0.
TEST(DonationInfoJson, MembersByNameUnknownIgnoredMissingEmptyWrongTypesMissing) {
    bool readable = false;
    DonationInfo info = DonationInfo::CreateFromJSON(R"({
        "extra": {"deep": [1, 2]},
        "title": "Help",
        "appeal": 7,
        "placeType": "3",
        "sysLang": 30,
        "hash": null,
        "donationStrings": [
            {"url": "https://example.org", "type": 1, "textColor": {"r": 1, "g": 0.5, "b": 0, "a": 0.25}},
            {"type": 2.0, "title": ["x"], "titleColor": {"r": "1", "a": 1}},
            "not an object"
        ]
    })",
                                                     &readable);
    ASSERT_TRUE(readable);
    EXPECT_EQ(info.title, "Help");
    EXPECT_EQ(info.appeal, "") << "a number where a text belongs counts as missing";
    EXPECT_EQ(info.placeType, 0) << "a text where an integer belongs counts as missing";
    EXPECT_EQ(info.sysLang, SystemLanguage::Russian);
    EXPECT_EQ(info.hash, "");
    // The bare string in the array keeps its place as an empty entry, so there are three entries
    // and the later indexes do not shift.
    ASSERT_EQ(info.donationStrings.size(), 3u);
    const auto& link = info.donationStrings[0];
    EXPECT_EQ(link.type, DonationString::Type::LinkButton);
    EXPECT_EQ(link.url, "https://example.org");
    EXPECT_EQ(link.textColor, glm::vec4(1.f, 0.5f, 0.f, 0.25f));
    EXPECT_EQ(link.titleColor, glm::vec4(0.f)) << "no colour members: fully transparent";
    const auto& odd = info.donationStrings[1];
    EXPECT_EQ(odd.type, DonationString::Type::Card) << "2.0 is not an integer: missing, so 0";
    EXPECT_EQ(odd.title, "");
    // r is a text and counts as missing, giving 0, while a is a number and is kept. One bad part
    // does not discard the whole colour.
    EXPECT_EQ(odd.titleColor, glm::vec4(0.f, 0.f, 0.f, 1.f)) << "each colour member on its own";
    EXPECT_EQ(info.donationStrings[2].text, "") << "a non-object entry reads as an empty entry";

    // Integers out of int range are of the wrong type too.
    info = DonationInfo::CreateFromJSON(R"({"placeType": 4294967295, "sysLang": -9223372036854775808})");
    EXPECT_EQ(info.placeType, 0);
    EXPECT_EQ(info.sysLang, SystemLanguage::Afrikaans);
}

TEST(DonationInfoJson, SavedTextReadsBackAndKeepsTheFieldOrder) {
    DonationInfo info;
    info.placeType = 2;
    info.hash = "h";
    info.title = "Заголовок";
    info.sysLang = SystemLanguage::Ukrainian;
    // The values follow the field order of DonationString: type, title, title colour, text, text
    // colour, url. The two colours differ so that swapping them would be noticed.
    info.donationStrings.push_back(
        {DonationString::Type::LinkSimple, "t", {1, 0, 0, 1}, "x", {0, 1, 0, 1}, "u"});
    std::string text = info.SaveToString();
    EXPECT_EQ(text.rfind(R"({"placeType":2,"hash":"h","title":"Заголовок","appeal":"","sysLang":38,)", 0), 0u)
        << text;
    // The readable flag is left out here; the second argument is optional.
    DonationInfo back = DonationInfo::CreateFromJSON(text);
    EXPECT_EQ(back.title, info.title);
    ASSERT_EQ(back.donationStrings.size(), 1u);
    EXPECT_EQ(back.donationStrings[0].type, DonationString::Type::LinkSimple);
    EXPECT_EQ(back.donationStrings[0].textColor, glm::vec4(0, 1, 0, 1));
}

TEST(JsonHelperTest, WrapsArraysInItemsAndReadsThemBack) {
    std::vector<DonationString> items(2);
    items[0].text = "a";
    items[1].type = DonationString::Type::LinkButton;
    std::string json = JsonHelper::ToJson(items);
    // A default entry still writes its members, with type 0 and an empty title, rather than
    // leaving them out.
    EXPECT_EQ(json.rfind(R"({"Items":[{"type":0,"title":"",)", 0), 0u) << json;
    auto back = JsonHelper::FromJson<DonationString>(json);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "a");
    EXPECT_EQ(back[1].type, DonationString::Type::LinkButton);
    EXPECT_EQ(JsonHelper::ToJson(std::vector<DonationString>{}), R"({"Items":[]})");
    // In turn: no text, a bare array, Items that is not an array, the name in lower case, and a
    // cut-off object. Each gives an empty vector, so a caller cannot tell bad input from an empty
    // list.
    for (const char* bad : {"", "[]", R"({"Items":{}})", R"({"items":[{}]})", "{"})
        EXPECT_TRUE(JsonHelper::FromJson<DonationString>(bad).empty()) << bad;
}

// Environment variables belong to the whole process. They are cleared before each test so that
// values from the machine do not reach Load, and again afterwards so that nothing leaks into other
// tests.
class DonationSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testenv::FreshDir("config");
        setenv("TALOMIR_PREFS_DIR", dir_.c_str(), 1);
        for (const char* v : {"TALOMIR_DONATION_URL", "TALOMIR_DONATION_SECRET", "TALOMIR_DONATION_CA"})
            unsetenv(v);
    }
    void TearDown() override {
        unsetenv("TALOMIR_PREFS_DIR");
        for (const char* v : {"TALOMIR_DONATION_URL", "TALOMIR_DONATION_SECRET", "TALOMIR_DONATION_CA"})
            unsetenv(v);
    }
    // The default mode lets only the owner read the file, which is the state that gives no
    // warning. Writing again replaces the old content and sets the mode anew.
    void WriteFile(const std::string& text, mode_t mode = 0600) {
        auto path = dir_ / "donation.json";
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // the mode is set. The explicit chmod is needed because a new file's mode depends on the
        // umask and an existing file keeps its old one.
        std::ofstream(path) << text;
        ::chmod(path.c_str(), mode);
    }
    std::filesystem::path dir_;
};

TEST_F(DonationSettingsTest, EndpointKeepsSchemeHostAndPortAndAppendsThePath) {
    struct Case {
        const char* address;
        const char* endpoint;  // empty: refused
    };
    const Case cases[] = {
        {"https://example.org", "https://example.org/games/talomir/talomir.php"},
        {"HTTPS://Example.org:8443/", "https://Example.org:8443/games/talomir/talomir.php"},
        {"https://127.0.0.1:4443/other/path?q=1#f", "https://127.0.0.1:4443/games/talomir/talomir.php"},
        {"https://[::1]:443", "https://[::1]:443/games/talomir/talomir.php"},
        {"http://example.org", ""},
        {"ftp://example.org", ""},
        {"example.org", ""},
        {"https://", ""},
        {"https://user:pw@example.org", ""},
        {"https://exa mple.org", ""},
        {"https://example.org:99999", ""},
        {"https://example.org:", ""},
        {"https://[::1", ""},
        {"https://[::ffff:10.0.0.1]:1", "https://[::ffff:10.0.0.1]:1/games/talomir/talomir.php"},
        {"https://[:::]", ""},
        {"https://[1.2.3.4]", ""},
        {"https://[:]", ""},
        {"https://example.org:0", ""},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_EQ(DonationSettings::EndpointFrom(c.address, problem), c.endpoint) << c.address;
        EXPECT_EQ(problem.empty(), *c.endpoint != 0) << c.address;
    }
    // A NUL inside the brackets (donation.json may hold "\u0000") must not cut the host short.
    std::string problem;
    EXPECT_EQ(DonationSettings::EndpointFrom(std::string("https://[::") + '\0' + "1]", problem), "");
    EXPECT_FALSE(problem.empty());
}

TEST_F(DonationSettingsTest, VariablesWinOverTheFileValueByValue) {
    WriteFile(R"({"url":"https://file.example","secret":"fromfile","caFile":"/file/ca.pem","other":1})");
    DonationSettings s = DonationSettings::Load();
    EXPECT_EQ(s.endpoint, "https://file.example/games/talomir/talomir.php");
    EXPECT_EQ(s.secret, "fromfile");
    EXPECT_EQ(s.caFile, "/file/ca.pem");

    // Only two of the three variables are set. caFile must still come from the file, which shows
    // that each value is chosen separately and not one whole source over the other. The unknown
    // member "other" is ignored.
    setenv("TALOMIR_DONATION_URL", "https://env.example:1234", 1);
    setenv("TALOMIR_DONATION_SECRET", "fromenv", 1);
    s = DonationSettings::Load();
    EXPECT_EQ(s.endpoint, "https://env.example:1234/games/talomir/talomir.php");
    EXPECT_EQ(s.secret, "fromenv");
    EXPECT_EQ(s.caFile, "/file/ca.pem");
}

TEST_F(DonationSettingsTest, FileProblemsAreWarnedWithoutQuotingTheSecret) {
    LogCapture log;
    // Mode 0644 adds read permission for group and others, which triggers the warning without
    // stopping the file from being used.
    WriteFile(R"({"url":"https://file.example","secret":"TopSecretValue"})", 0644);
    DonationSettings s = DonationSettings::Load();
    EXPECT_EQ(s.secret, "TopSecretValue") << "still used";
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "can be read by other users"));

    log.Clear();
    // The closing brace is missing, so parsing fails. A JSON parser's own error message may quote
    // the text it last read, and with it the secret, hence the search through every log line
    // below.
    WriteFile(R"({"url":"https://file.example","secret":"TopSecretValue")");
    s = DonationSettings::Load();
    EXPECT_FALSE(s.HasEndpoint());
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "not a JSON object"));
    for (const auto& line : log.Lines()) EXPECT_EQ(line.text.find("TopSecretValue"), std::string::npos);

    log.Clear();
    WriteFile(R"({"url":"http://file.example"})");
    s = DonationSettings::Load();
    EXPECT_FALSE(s.HasEndpoint());
    // A bad address is reported through problem and not logged by Load; reporting it is left to
    // the caller, as the count of zero warnings below confirms.
    EXPECT_NE(s.problem.find("not an https address"), std::string::npos);
    EXPECT_EQ(log.Count(LogLevel::Warning), 0) << "a private file gives no warning";
}

TEST_F(DonationSettingsTest, WithoutAnyAddressTheProblemSaysWhereToSetOne) {
    DonationSettings s = DonationSettings::Load();
    EXPECT_FALSE(s.HasEndpoint());
    EXPECT_NE(s.problem.find("TALOMIR_DONATION_URL"), std::string::npos);
    // The file is looked for in the directory named by TALOMIR_PREFS_DIR, which the fixture points
    // to its fresh one.
    EXPECT_EQ(DonationSettings::FilePath(), dir_ / "donation.json");
}
