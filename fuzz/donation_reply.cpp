// Fuzz target: a donation reply as it comes from the network, through everything the game does with it
// before the panel (line split, marker, JSON, entries, reply check). Whatever the bytes, reading must not
// crash, hang or read out of bounds, and an accepted reply must hold a 32-digit hash.
//
// The first input line (up to a line feed) is taken as the request JSON, the rest as the reply body, so
// the fuzzer also varies the text the check is made over.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "outreach/DonationInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view request = R"({"uniqueID":"0123456789abcdef0123456789abcdef","sysLang":10})";
    std::string_view body = input;
    if (size_t cut = input.find('\n'); cut != std::string_view::npos && cut < 256) {
        request = input.substr(0, cut);
        body = input.substr(cut + 1);
    }
    DonationReply reply = DonationReply::Read(body, request, "FuzzSecretFuzzSecretFuzzSecretFuzzSecre");
    if (reply.checkPassed && (reply.result != DonationReply::Result::Content || reply.info.hash.size() != 32))
        std::abort();
    if (reply.result == DonationReply::Result::Content)
        for (const auto& entry : reply.info.donationStrings)
            if (int(entry.type) < 0 || int(entry.type) > 2) std::abort();
    // The record written back must read again.
    if (reply.result == DonationReply::Result::Content) {
        bool readable = false;
        DonationInfo::CreateFromJSON(reply.info.SaveToString(), &readable);
        if (!readable) std::abort();
    }
    return 0;
}
