// The 3-D text example on the headless host at fixed times of a virtual clock: the scaled
// line in its band of the window's height, and the turning text inside its projected extent,
// in the colour the light and material give its front, and in ambient only when its back
// faces the camera.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cmath>
#include <map>
#include <memory>

#include "Text3DExample.h"
#include "d3d9/Testing.h"
#include "foundation/FrameTimerTesting.h"
#include "headless/HeadlessBackend.h"
#include "host/Host.h"
#include "shell/ShellTesting.h"
#include "user32/Testing.h"

namespace {

using text3d::Text3DExample;

// The example, showing its frame at `showAt` milliseconds of application time: the clock
// moves only when told, so the first frame comes a millisecond after start-up, the second at
// showAt, and the picture is read once that one is presented.
class TimedExample : public Text3DExample {
public:
    uint32_t showAt = 1000;
    int frames = 0;
    float shownAngle = -1.0f;
    SIZE solidExtent = {};
    int width = 0, height = 0;
    std::vector<uint32_t> picture;

    HRESULT DrawScene() override {
        if (frames == 50) {
            ADD_FAILURE() << "the picture was never read";
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        if (frames == 2) {
            picture = user32::testing::ClientPixels(window, width, height);
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        if (frames == 1) {
            shownAngle = angle;
            font->MeasureText(text3d::SOLID_TEXT, &solidExtent);
        }
        const HRESULT hr = Text3DExample::DrawScene();
        host::Headless()->AdvanceClockMilliseconds(frames == 0 ? showAt - 1 : 16);
        ++frames;
        return hr;
    }
    void SetPaused(bool pause) override {
        Text3DExample::SetPaused(pause);
        if (active) host::Headless()->AdvanceClockMilliseconds(1);
    }
    uint32_t At(int x, int y) const { return picture[size_t(y) * width + x] & 0xFFFFFF; }
};

int Byte(double v) { return int(std::min(1.0, std::max(0.0, v)) * 255 + 0.5); }

// The lit colour of a surface whose normal makes cosine nDotL with the direction to the light
// (zero or less: ambient only).
uint32_t LitColour(double nDotL) {
    const double ambient = (text3d::GLOBAL_AMBIENT & 0xFF) / 255.0;
    const double light = std::max(0.0, nDotL);
    const D3DCOLORVALUE m = text3d::MATERIAL_COLOUR;
    return uint32_t(Byte(m.r * (ambient + light))) << 16 | uint32_t(Byte(m.g * (ambient + light))) << 8 |
           uint32_t(Byte(m.b * (ambient + light)));
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift : {0, 8, 16})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 1) return false;
    return true;
}

struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    void Add(int x, int y) { left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y); }
};

class Text3DExampleTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto backend = std::make_unique<host::HeadlessBackend>();
        host::HeadlessBackend* headless = backend.get();
        host::Install(std::move(backend));
        headless->UseVirtualClock(true);
        headless->AdvanceClockMilliseconds(10000);
        d3d9::testing::ResetAll();
        user32::testing::Reset();
        ResetShellStateForTesting();
        ResetFrameTimerForTesting();
    }

    struct Shown {
        float angle = -1;
        Box solid;             // the 3-D text's ink
        uint32_t solidColour;  // its most frequent colour
        double left, top, right, bottom;  // its cells' projected box
        double texel;                     // screen pixels per atlas texel there
    };

    // Runs the example at the given client height and time; checks the scaled line and
    // returns what the 3-D text shows and where its cells project.
    Shown Run(DWORD clientHeight, uint32_t milliseconds) {
        Shown shown;
        TimedExample app;
        app.requestedHeight = clientHeight;
        app.showAt = milliseconds;
        InitCommonControls();
        EXPECT_TRUE(SUCCEEDED(app.Start(GetModuleHandleA(nullptr))));
        EXPECT_EQ(app.RunLoop(), 0);
        EXPECT_EQ(app.width, 640);
        EXPECT_EQ(app.height, int(clientHeight));
        if (app.picture.empty()) return shown;
        shown.angle = app.shownAngle;
        const int w = app.width, h = app.height;

        // The scaled line: its cells from 7/8 of the height down, one twelfth of it high.
        const double bandTop = (text3d::SCALED_TOP + 1) / 2 * h, bandBottom = bandTop + h * text3d::SCALED_SCALE;
        const uint32_t clear = text3d::CLEAR_COLOUR & 0xFFFFFF;
        Box scaled;
        std::map<uint32_t, int> scaledColours, solidColours;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint32_t p = app.At(x, y);
                if (p == clear) continue;
                if (y >= bandTop - 1) {
                    EXPECT_LE(y, bandBottom + 1) << "scaled ink below its band at " << x << "," << y;
                    scaled.Add(x, y);
                    ++scaledColours[p];
                } else {
                    shown.solid.Add(x, y);
                    ++solidColours[p];
                }
            }
        auto commonest = [](const std::map<uint32_t, int>& counts) {
            return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })
                ->first;
        };
        EXPECT_GE(scaled.right, 0) << "no scaled text";
        if (scaled.right < 0) return shown;
        EXPECT_GE(scaled.bottom - scaled.top, (bandBottom - bandTop) * 0.6);  // cap height and descenders
        EXPECT_NEAR(scaled.left + scaled.right, w - 1, 6) << "the scaled line is centred";
        EXPECT_EQ(commonest(scaledColours), text3d::SCALED_COLOUR & 0xFFFFFF);
        shown.solidColour = solidColours.empty() ? clear : commonest(solidColours);

        // The 3-D text's cells span MeasureText / 10 units centred on the origin, scaled, seen
        // face on (or from behind) at the camera distance through the projection.
        const double cot = 1 / std::tan(text3d::FIELD_OF_VIEW / 2), aspect = double(w) / h;
        const double units = text3d::SOLID_SCALE / 20.0 * cot / text3d::CAMERA_DISTANCE;
        const double halfWidth = app.solidExtent.cx * units / aspect * w / 2;
        const double halfHeight = app.solidExtent.cy * units * h / 2;
        shown.texel = halfWidth / (app.solidExtent.cx / 2.0);
        shown.left = w / 2.0 - halfWidth, shown.right = w / 2.0 + halfWidth;
        shown.top = h / 2.0 - halfHeight, shown.bottom = h / 2.0 + halfHeight;
        return shown;
    }

    // The linear filter may carry a glyph's edge a texel further.
    static void ExpectInsideItsCells(const Shown& s) {
        const double slack = s.texel + 1;
        EXPECT_GE(s.solid.left, s.left - slack);
        EXPECT_LE(s.solid.right, s.right + slack);
        EXPECT_GE(s.solid.top, s.top - slack);
        EXPECT_LE(s.solid.bottom, s.bottom + slack);
        EXPECT_GE(s.solid.right - s.solid.left, 0.85 * (s.right - s.left)) << "the ink fills its line";
        EXPECT_GE(s.solid.bottom - s.solid.top, 0.5 * (s.bottom - s.top));
    }
};

// The light's direction as the surface sees it: N·L for the front, whose normal is -z.
double FrontNDotL() {
    const D3DVECTOR d = text3d::LIGHT_DIRECTION;
    return d.z / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

TEST_F(Text3DExampleTest, AfterAFullTurnTheFrontFacesTheCameraLitAndTheScaledLineFollowsTheHeight) {
    for (DWORD height : {360u, 480u}) {
        SCOPED_TRACE(height);
        const Shown s = Run(height, 8000);  // a full turn in eight seconds
        EXPECT_NEAR(s.angle, 0.0f, 1e-4);
        ExpectInsideItsCells(s);
        EXPECT_TRUE(Near(s.solidColour, LitColour(FrontNDotL()))) << std::hex << s.solidColour;
        SetUp();
    }
}

TEST_F(Text3DExampleTest, AfterFourSecondsTheBackFacesTheCameraInAmbientLightOnly) {
    const Shown s = Run(360, 4000);
    EXPECT_NEAR(s.angle, 3.14159265f, 1e-4);  // half a turn in four seconds
    ExpectInsideItsCells(s);
    EXPECT_TRUE(Near(s.solidColour, LitColour(-FrontNDotL()))) << std::hex << s.solidColour;
}

}  // namespace
