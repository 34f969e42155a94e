// Speed of opening the settings dialog: DialogBoxParamA on template 144 until the dialog
// and all its controls are painted (the first moment its loop has nothing else to do), on
// the headless host.
#include <benchmark/benchmark.h>
#include <windows.h>

#include <chrono>
#include <memory>

#include "headless/HeadlessBackend.h"
#include "user32/Testing.h"

namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point painted;

INT_PTR CALLBACK EmptyProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

LRESULT CALLBACK OwnerProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

void BM_DialogToFirstPaint(benchmark::State& state) {
    host::Install(std::make_unique<host::HeadlessBackend>());
    user32::testing::Reset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.lpszClassName = "Bench Owner";
    RegisterClassA(&wc);
    HWND owner = CreateWindowExA(0, "Bench Owner", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 1020, 240, nullptr,
                                 nullptr, nullptr, nullptr);
    for (auto _ : state) {
        // The step runs once the dialog's queue is empty: everything is painted by then.
        user32::testing::QueueStep([] {
            painted = Clock::now();
            EndDialog(user32::testing::ActiveDialog(), IDCANCEL);
        });
        Clock::time_point start = Clock::now();
        INT_PTR result = DialogBoxParamA(nullptr, MAKEINTRESOURCEA(144), owner, EmptyProc, 0);
        state.SetIterationTime(std::chrono::duration<double>(painted - start).count());
        if (result != IDCANCEL) state.SkipWithError("the dialog did not run");
    }
    DestroyWindow(owner);
    user32::testing::Reset();
}
BENCHMARK(BM_DialogToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
