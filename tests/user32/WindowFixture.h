// A fresh headless window system per test, with a window procedure that records messages.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "headless/HeadlessBackend.h"
#include "user32/Presentation.h"
#include "user32/Testing.h"

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<host::HeadlessBackend>();
        headless = backend.get();
        host::Install(std::move(backend));
        headless->UseVirtualClock(true);
        user32::testing::Reset();
        current = this;
        WNDCLASSA wc{};
        wc.lpfnWndProc = Proc;
        wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = "Test Window";
        ASSERT_NE(RegisterClassA(&wc), 0);
    }
    void TearDown() override {
        // A modal loop that ran out of scripted input ended at once; that fails the test
        // unless the test was about exactly that.
        if (!expectOutOfInput)
            for (const std::string& f : user32::testing::Failures()) ADD_FAILURE() << f;
        user32::testing::Reset();
        current = nullptr;
    }

    HWND Create(DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE, HMENU menu = nullptr, int w = 300, int h = 200) {
        return CreateWindowExA(0, "Test Window", "test", style, 10, 20, w, h, nullptr, menu, GetModuleHandleA(nullptr),
                               nullptr);
    }

    std::vector<UINT> Messages() const {
        std::vector<UINT> out;
        for (const Seen& s : seen) out.push_back(s.message);
        return out;
    }
    bool SawMessage(UINT m) const {
        for (const Seen& s : seen)
            if (s.message == m) return true;
        return false;
    }
    // Index of the first message m, or -1.
    int IndexOf(UINT m) const {
        for (size_t i = 0; i < seen.size(); ++i)
            if (seen[i].message == m) return static_cast<int>(i);
        return -1;
    }
    std::vector<WPARAM> Commands() const {
        std::vector<WPARAM> out;
        for (const Seen& s : seen)
            if (s.message == WM_COMMAND) out.push_back(LOWORD(s.wParam));
        return out;
    }
    // Dispatches until the queue is empty (accelerators translated when a table is given).
    void Pump(HWND accelWindow = nullptr, HACCEL table = nullptr) {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_QUIT) {
                quit = true;
                break;
            }
            if (table && TranslateAcceleratorA(accelWindow, table, &m)) continue;
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
    }

    static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
        current->seen.push_back({h, m, w, l});
        if (current->handler) {
            LRESULT r = 0;
            if (current->handler(h, m, w, l, r)) return r;
        }
        return DefWindowProcA(h, m, w, l);
    }

    static inline WindowTest* current = nullptr;
    host::HeadlessBackend* headless = nullptr;
    std::vector<Seen> seen;
    bool quit = false;
    bool expectOutOfInput = false;  // the test runs a modal loop out of scripted input on purpose
    // Returns true when it handled the message (with the result in r).
    std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT&)> handler;
};
