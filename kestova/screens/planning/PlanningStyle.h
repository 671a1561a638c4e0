#pragma once

namespace kestova {

class ArrangedLayout;

// Pieces the budgets, subscriptions and taxes screens share.
namespace PlanningStyle {

// Between the cards of a screen's grids and columns.
constexpr int gridSpacing = 16;

// Takes every cell out of `layout` and deletes it once control is back in
// the event loop: a ledger change may rebuild the cards while one of them is
// still handling the click, key or drop that caused it.
void discardCellsLater(ArrangedLayout &layout);

} // namespace PlanningStyle

} // namespace kestova
