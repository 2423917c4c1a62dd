// When the frame loop draws at once and when it sleeps until an event: input keeps it drawing
// for a few frames, a wake-up for one more, an animation every frame, a content deadline bounds
// the sleep, and a window nobody touches sleeps without a deadline.

#include "app/frame_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using app::RedrawPolicy;

/// One step of a run: a frame drawn (with or without input, with the content's request), or a
/// wake-up after a wait.
struct Step
{
    enum Kind
    {
        Frame,
        Wake
    } kind = Frame;
    bool input = false;
    std::optional<milliseconds> within;
};

Step frame(bool input = false, std::optional<milliseconds> within = std::nullopt) { return {Step::Frame, input, within}; }
Step wake() { return {Step::Wake, false, std::nullopt}; }

/// "poll", "wait" or "wait <ms>" after each step.
std::vector<std::string> run(const std::vector<Step>& steps)
{
    RedrawPolicy policy;
    std::vector<std::string> out;
    for (const Step& s : steps)
    {
        if (s.kind == Step::Wake) { policy.woke_up(); }
        else { policy.frame_drawn(s.input, s.within); }
        const RedrawPolicy::Next n = policy.next();
        out.push_back(!n.wait ? "poll" : n.timeout ? "wait " + std::to_string(n.timeout->count()) : "wait");
    }
    return out;
}

TEST(RedrawPolicy, DrawsOnlyFramesThatCanChange)
{
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"the first frames settle, then the idle window sleeps without a deadline",
         {frame(), frame(), frame(), frame()},
         {"poll", "poll", "wait", "wait"}},
        {"input: three more frames after the last frame that had some",
         {frame(), frame(), frame(), frame(true), frame(), frame(), frame()},
         {"poll", "poll", "wait", "poll", "poll", "poll", "wait"}},
        {"a wake-up (a worker's stage returned, the window was exposed) draws two frames",
         {frame(), frame(), frame(), wake(), frame(), frame()},
         {"poll", "poll", "wait", "poll", "poll", "wait"}},
        {"an animation draws every frame, and the loop sleeps once it stops",
         {frame(), frame(), frame(), frame(false, milliseconds(0)), frame(false, milliseconds(0)), frame()},
         {"poll", "poll", "wait", "poll", "poll", "wait"}},
        {"a content deadline bounds the sleep (a running stage's safety net, the progress bar going)",
         {frame(), frame(), frame(false, milliseconds(500)), wake(), frame(), frame(false, milliseconds(100))},
         {"poll", "poll", "wait 500", "poll", "poll", "wait 100"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.steps), c.expected);
    }
}

TEST(FrameLoopState, TheSoonestRedrawRequestWins)
{
    float extra = 1.f;
    app::FrameLoopState state(extra);
    EXPECT_FALSE(state.redraw_within.has_value());
    state.request_redraw(milliseconds(500));
    state.request_redraw(milliseconds(100));
    state.request_redraw(milliseconds(400));
    EXPECT_EQ(state.redraw_within, milliseconds(100));
}

}  // namespace
