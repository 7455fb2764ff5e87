/*
 * Looks an errno value up in a fixed table of English and Russian phrases and falls back to the
 * text of strerror when no row matches.
 */
#include "platform/ErrorWords.h"

#include <cctype>
#include <cerrno>
#include <cstring>

std::string ErrorWords(int error, bool russian) {
    struct Words {
        int error;
        const char* en;
        const char* ru;
    };
    // Scanned from the top, and the first match wins. EACCES and EPERM need a row each although
    // they share their words.
    static constexpr Words kWords[] = {
        {ENOSPC, "the disk is full", "диск заполнен"},
        {EDQUOT, "the disk quota is used up", "квота диска исчерпана"},
        {EACCES, "there is no permission to write there", "нет прав на запись туда"},
        {EPERM, "there is no permission to write there", "нет прав на запись туда"},
        {EROFS, "the disk is read-only", "диск доступен только для чтения"},
        {ENOTDIR, "a part of the path is a file, not a folder", "часть пути — файл, а не папка"},
        {EEXIST, "no free file name is left", "не осталось свободного имени файла"},
        {EFBIG, "the file is too large for that place", "файл слишком велик для этого места"},
        {ENAMETOOLONG, "the path is too long", "путь слишком длинный"},
        {EINVAL, "the file name is not valid", "недопустимое имя файла"},
        {EIO, "the disk reported a read or write error", "ошибка чтения или записи диска"},
        {ENOENT, "the folder has gone", "папка исчезла"},
    };
    for (const auto& w : kWords)
        if (w.error == error) return russian ? w.ru : w.en;
    std::string text = std::strerror(error);
    // Only the first byte is lowered, so "Broken pipe" becomes "broken pipe". The cast matters
    // because tolower is undefined for negative char values other than EOF.
    if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return russian ? "системная ошибка: " + text : text;
}
