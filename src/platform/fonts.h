#pragma once
// The panel asks for its faces by name ("思源黑体", "微软雅黑"). Where a face is not installed, it is
// mapped to the Noto Sans CJK SC face, so no text falls back to a face without Chinese glyphs.
namespace fonts {
void map_missing_families();
}
