#pragma once

namespace kestova {

// Plugs the application's screens, sheets and sign-in view into the shell
// (ShellRegistry). Called once by main() before the application is built;
// tests register only what they need.
void registerViews();

} // namespace kestova
