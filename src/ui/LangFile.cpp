#include "ui/LangFile.h"

namespace {

struct Words {
    const char* en;
    const char* ru;
};

Words Why(AudioFileProblem problem) {
    switch (problem) {
        case AudioFileProblem::Missing:
            return {"there is no such file", "такого файла нет"};
        case AudioFileProblem::Folder:
            return {"it is a folder, not a file", "это папка, а не файл"};
        case AudioFileProblem::NotRegular:
            return {"it is not a regular file (a pipe or a device)",
                    "это не обычный файл (канал или устройство)"};
        case AudioFileProblem::Unreadable:
            return {"no permission, or a disk error", "нет доступа или ошибка диска"};
        case AudioFileProblem::Empty:
            return {"there is no sound in it", "в нём нет звука"};
        case AudioFileProblem::NotAudio:
            return {"it is not an audio file", "это не звуковой файл"};
        case AudioFileProblem::Rate:
            return {"its sample rate is not supported", "его частота не поддерживается"};
        case AudioFileProblem::Damaged:
            return {"it is damaged or cut short", "он повреждён или обрезан"};
        case AudioFileProblem::None:
        case AudioFileProblem::Conversion:
        case AudioFileProblem::TooLong:
        case AudioFileProblem::Stopped:
            break;
    }
    return {"its sound could not be decoded", "его звук не удалось разобрать"};
}

}  // namespace

namespace LangFile {

std::string RefusalText(const std::string& name, AudioFileProblem problem, bool russian) {
    const Words why = Why(problem);
    return russian ? "Не удалось прочитать " + name + ": " + why.ru + "."
                   : "Could not read " + name + ": " + why.en + ".";
}

std::string CutText(const std::string& name, int seconds, bool russian) {
    const std::string s = std::to_string(seconds);
    return russian ? "Для игры взяты только первые " + s + " с файла " + name + "."
                   : "Only the first " + s + " s of " + name + " are played with.";
}

}  // namespace LangFile
