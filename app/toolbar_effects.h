#pragma once
// Where a toolbar control takes effect: one table of {Changes bit, effect}. A control changes the
// toolbar's state and raises its bit (ui/toolbar_logic.h); while a project is open the
// application applies the frame's bits through this table, once after the toolbar and once after
// the pipette and the windows. An effect reaches the pipeline or the graphics hub through the
// project session; a row without one is only drawn, and the viewport's input shows it every
// frame (ui::viewport::make_input). No window needed: tested headless.

#include "app/project_session.h"
#include "ui/toolbar_logic.h"

#include <cstdint>
#include <vector>

namespace app {

struct ToolbarEffect
{
    std::uint32_t bit;  ///< one of ui::toolbar::Changes
    /// What the change does to the project; null: only drawn (the viewport's input).
    void (*apply)(ProjectSession& session, const ui::toolbar::State& toolbar);
    const char* what;  ///< the effect in words, for the reader and the tests' messages
};

/// Every Changes bit once, in the order the effects are applied.
const std::vector<ToolbarEffect>& toolbar_effects();

/// Applies the effects of the bits set in `changes`, in the table's order.
void apply_toolbar_changes(std::uint32_t changes, const ui::toolbar::State& toolbar, ProjectSession& session);

}  // namespace app
