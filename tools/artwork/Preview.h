#pragma once
// A contact sheet for looking at the artwork: the editor as the code will draw it (panel,
// controls with their default values, knobs at several values), the same with the status
// overlay, the about panel with sample lines, the small pieces enlarged, and the editor again at
// 200 % from the "@2x" pictures.

#include <string>

namespace artwork {

void writePreview (const std::string& path);

} // namespace artwork
