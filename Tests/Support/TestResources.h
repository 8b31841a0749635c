// The interface resources every sprite test draws with: the process-wide resource object loaded once from the folder
// beside the test binary (string table, skin, pictures), the blend tables, and the text backend the test wants.
#pragma once

// Which text backend draws the labels: the fixed-width stand-in (every character a 7 x 13 cell, so sizes and
// positions are exact on every machine) or the real Pango text, for pictures a person looks at.
enum class SpriteText
{
    Fixed,
    Real,
};

namespace TestResources
{
// Loads g_App from the build folder the first time (a failure fails the calling test, and every later call reports
// it again), builds the blend tables and installs the text backend. False when the resources did not load.
bool Init(SpriteText text = SpriteText::Fixed);
} // namespace TestResources
