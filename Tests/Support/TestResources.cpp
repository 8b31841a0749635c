// Loads the interface resources once per test binary and installs the chosen text backend.
#include "Tests/Support/TestResources.h"

#include <memory>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/Core/BlendTables.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"

bool TestResources::Init(SpriteText text)
{
    static const bool s_bLoaded = g_App.Init(nullptr);
    EXPECT_TRUE(s_bLoaded) << "the interface resources beside the test binary do not load";
    PrepareBlendingTable();
    g_App.m_BasicRes.SetTextRasterizer(text == SpriteText::Fixed ? std::make_shared<CFixedTextRasterizer>() : nullptr);
    return s_bLoaded;
}
