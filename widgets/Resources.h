#pragma once

namespace widgets {

// The shared pictures; the logo is 120 x 33 with a transparent background.
inline constexpr char kLogoResource[] = ":/widgets/images/logo.png";

// Registers the pictures of this static library; call once before the first window is built.
void initResources();

} // namespace widgets
