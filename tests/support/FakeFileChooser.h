// File dialogs for tests: every request is recorded and answered from a queue
// (cancelled once it is empty); nothing is ever shown.
#pragma once

#include "app/core/FileCommands.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora::test {

class TFakeFileChooser final : public IFileChooser {
public:
    std::optional<TFileChoice> Choose(const TFileDialogRequest& request) override {
        Requests.push_back(request);
        if (OnChoose) OnChoose(request);
        if (Answers.empty()) return std::nullopt;
        auto answer = Answers.front();
        Answers.pop_front();
        return answer;
    }
    void Answer(const std::string& path, int32_t filter = 1) {
        Answers.push_back(TFileChoice{path, filter});
    }

    // Runs while the dialog would be up.
    std::function<void(const TFileDialogRequest&)> OnChoose;
    std::deque<std::optional<TFileChoice>> Answers;
    std::vector<TFileDialogRequest> Requests;
};

} // namespace velmora::test
