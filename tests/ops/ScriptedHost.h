// A host for the walkers that answers from a script instead of dialogs and message boxes, and
// records what it was asked and told.
#pragma once
#include "ops/Walker.h"
#include "resources/VDL.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fixtures {

struct Asked {
    int code;
    std::string text;
    long rc;
};

class ScriptedHost : public ops::OperationHost {
public:
    int message(int code, const std::string& text, long rc) override
    {
        messages.push_back({code, text, rc});
        if (respond) return respond(code, text);
        return answers.count(code) ? answers[code] : vdl::MBID_OK;
    }
    ops::OverwriteAnswer overwrite(const std::string& existing, std::string& target) override
    {
        overwrites.push_back(existing);
        if (!renameTo.empty()) target = renameTo;
        return overwriteAnswer;
    }
    bool invalidName(const std::string&, std::string& target) override
    {
        ++invalidNames;
        if (invalidNameTo.empty()) return false;
        target = invalidNameTo;
        return true;
    }
    void info(const std::string& text) override
    {
        infos.push_back(text);
        if (onInfo) onInfo(text);
    }
    bool deleteWithoutTrash(const std::string& path) override
    {
        noTrashAsked.push_back(path);
        return allowDeleteWithoutTrash;
    }
    // The messages of `code`, in the order asked.
    std::vector<std::string> textsOf(int code) const
    {
        std::vector<std::string> texts;
        for (const Asked& m : messages)
            if (m.code == code) texts.push_back(m.text);
        return texts;
    }

    std::map<int, int> answers;
    std::function<int(int code, const std::string& text)> respond;  // before `answers`
    ops::OverwriteAnswer overwriteAnswer = ops::OverwriteAnswer::OverWrite;
    std::string renameTo;
    std::string invalidNameTo;  // empty: the Invalid Name dialog is cancelled
    int invalidNames = 0;
    bool allowDeleteWithoutTrash = false;
    std::function<void(const std::string&)> onInfo;
    std::vector<Asked> messages;
    std::vector<std::string> overwrites, infos, noTrashAsked;
};

}  // namespace fixtures
