// Message boxes for tests: every box is recorded, questions are answered from a
// queue (then by a default), and nothing is ever shown.
#pragma once

#include "app/core/MessageBoxes.h"

#include <deque>
#include <vector>

namespace velmora {

class TFakeMessageBoxes final : public IMessageBoxes {
public:
    bool Show(const TMessageBox& box) override {
        Shown.push_back(box);
        if (box.Kind != TBoxKind::Question) return true;
        if (Answers.empty()) return DefaultAnswer;
        const bool answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    // How many boxes of a kind were shown.
    int Count(TBoxKind kind) const {
        int n = 0;
        for (const TMessageBox& b : Shown) n += b.Kind == kind ? 1 : 0;
        return n;
    }

    std::vector<TMessageBox> Shown;
    std::deque<bool> Answers;
    bool DefaultAnswer = false;
};

} // namespace velmora
