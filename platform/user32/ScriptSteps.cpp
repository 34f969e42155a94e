// Scripted test steps: functions that run at their place in the scripted input, once
// everything before them has been handled (posted messages done, windows painted).
#include <functional>
#include <map>

#include "WindowSystem.h"
#include "user32/Testing.h"

namespace user32 {

namespace {

constexpr LPARAM STEP_MARK = 0x53544550;  // "STEP"

struct Steps {
    std::map<uint32_t, std::function<void()>> waiting;  // by token
    uint32_t nextToken = 1;
    int markers = 0;  // step markers in the message queue
};

Steps& St() {
    static Steps steps;
    return steps;
}

}  // namespace

bool IsStepEvent(const host::Event& e) { return e.type == host::EventType::None && e.character != 0; }

void PostStepMarker(const host::Event& e) {
    QueuedMessage q;
    q.msg = {nullptr, WM_NULL, e.character, STEP_MARK, GetTickCount(), {}};
    q.input = true;
    S().queue.push_back(q);
    ++St().markers;
}

bool StepPending() { return St().markers > 0; }

bool IsStepMarker(const QueuedMessage& q) {
    return q.input && !q.msg.hwnd && q.msg.message == WM_NULL && q.msg.lParam == STEP_MARK;
}

bool RunPendingStep() {
    auto& queue = S().queue;
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!IsStepMarker(*it)) continue;
        uint32_t token = static_cast<uint32_t>(it->msg.wParam);
        queue.erase(it);
        --St().markers;
        auto found = St().waiting.find(token);
        if (found == St().waiting.end()) return true;
        std::function<void()> step = std::move(found->second);
        St().waiting.erase(found);
        step();
        return true;
    }
    return false;
}

void ResetSteps() {
    St().waiting.clear();
    St().markers = 0;
}

}  // namespace user32

namespace user32::testing {

void QueueStep(std::function<void()> step) {
    if (!step) return;
    uint32_t token = St().nextToken++;
    if (St().nextToken == 0) St().nextToken = 1;
    St().waiting[token] = std::move(step);
    host::Event e;
    e.type = host::EventType::None;
    e.character = token;
    QueueHostEvent(e);
}

}  // namespace user32::testing
