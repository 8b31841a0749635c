// The fixture of the tree view, flat list and tag strip tests: the control fixture's harness window and parent,
// plus a parent that answers the tree's press callback, node builders, the rows as readable text, a text backend that
// refuses chosen names, and the pixel helpers the drawing tests share.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Lib/RenderWindow/DataView/Tree.h"
#include "Lib/RenderWindow/Resource/FixedTextRasterizer.h"
#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Tests/RenderWindow/Controls/ControlTestFixture.h"

namespace TreeTest
{
// Fixed-width text: every character is a 7 x 13 cell at every size.
constexpr int CHAR_W = CFixedTextRasterizer::DEFAULT_CELL_WIDTH;
constexpr int CHAR_H = CFixedTextRasterizer::DEFAULT_CELL_HEIGHT;
constexpr int ROW_H = CSTree::DEFAULT_ITEM_HEIGHT;
// A rendered name keeps one pixel of margin above and below its glyphs.
constexpr int NAME_H = CHAR_H + 2;

// A message-sprite parent that records the tree's direct callbacks and answers them with m_bTakePress.
class CCallbackParent : public TestSprites::CLogSprite
{
public:
    CCallbackParent() : TestSprites::CLogSprite("tree-parent", nullptr) {}
    bool OnDirectCallback(unsigned int n1, unsigned int n2, unsigned int n3) override
    {
        m_rgCalls.push_back({n1, n2, n3});
        return m_bTakePress;
    }
    struct CALL
    {
        unsigned int nId, nRow, nPoint;
    };
    std::vector<CALL> m_rgCalls;
    bool m_bTakePress = false;
};

// A child named szName appended to pParent (parent pointer set, so it is indented by depth).
inline CTreeNode* AddNode(CTreeNode* pParent, const wchar_t* pszName, bool bExpanded = false)
{
    CTreeNode* pNode = new CTreeNode();
    pNode->m_strName = pszName;
    pNode->m_pParent = pParent;
    pNode->m_bExpanded = bExpanded;
    pParent->m_rgChilds.push_back(pNode);
    return pNode;
}

inline std::string Narrow(const wchar_t* psz)
{
    std::string s;
    for (; psz && *psz; psz++)
        s += static_cast<char>(*psz);
    return s;
}

// The rows as "name/level" joined by blanks.
inline std::string Rows(const CSTree& tree)
{
    std::string s;
    for (int i = 0; i < tree.GetItemCount(); i++)
    {
        const CTreeNode* p = tree.GetItemNode(i);
        s += (s.empty() ? "" : " ") + Narrow(p->m_strName.m_pStr) + "/" + std::to_string(tree.GetItem(i).nLevel);
    }
    return s;
}

// Fixed-width text that cannot render any text holding the character chRefused.
class CRefusingRasterizer : public CFixedTextRasterizer
{
public:
    explicit CRefusingRasterizer(wchar_t chRefused) : m_chRefused(chRefused) {}
    bool DrawText(const TEXT_FONT& font, const std::wstring& szText, int nTop, CHalvicImage8* pMask) override
    {
        if (szText.find(m_chRefused) != std::wstring::npos)
            return false;
        return CFixedTextRasterizer::DrawText(font, szText, nTop, pMask);
    }

private:
    wchar_t m_chRefused;
};

// Installs a refusing backend for the test's life, then the fixed-width one again.
class CRefusedText
{
public:
    explicit CRefusedText(wchar_t chRefused)
    {
        g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CRefusingRasterizer>(chRefused));
    }
    ~CRefusedText() { g_App.m_BasicRes.SetTextRasterizer(std::make_shared<CFixedTextRasterizer>()); }
};

// The first line of a rendered name that holds glyphs (where the face puts its text inside the picture).
inline int FirstInkLine(const CHalvicImage8& bmp)
{
    for (int y = 0; y < static_cast<int>(bmp.m_nHeight); y++)
        for (int x = 0; x < static_cast<int>(bmp.m_nWidth); x++)
            if (bmp.GetPixel(x, y).r != 0)
                return y;
    return -1;
}

// The skin's highlight colour, opaque.
inline CPixel8 Highlight()
{
    CPixel8 px = g_App.m_Skin.m_clrHighlight;
    px.a = 255;
    return px;
}

// The fixture: a harness window, the callback parent over it, and room for one control.
class CTreeFixture : public ControlTest::CControlFixture
{
protected:
    void SetUp() override
    {
        CControlFixture::SetUp();
        ASSERT_TRUE(m_cb.Create(&m_parent, nullptr, 2, wxRect(0, 0, ControlTest::WINDOW_W, ControlTest::WINDOW_H), 1));
        Adopt(m_cb);
    }
    void TearDown() override
    {
        for (CSprite* p : m_rgInCb)
            m_cb.RemoveChild(p);
        CControlFixture::TearDown();
    }
    // Creates a control as a child of the callback parent at rect and gives it its layout.
    template <class TControl>
    void Place(TControl& control, wxRect rect, unsigned int nID = 7)
    {
        ASSERT_TRUE(control.Create(&m_cb, nullptr, nID, rect, 2));
        m_cb.AppendChild(&control);
        m_rgInCb.push_back(&control);
        control.MoveSprite(rect.x, rect.y, rect.width, rect.height);
    }
    // Messages the callback parent was posted, as "id(wParam,lParam)"; node pointers are shown as their names.
    std::string ToParent(uint32_t nMessage) const
    {
        std::string s;
        for (const SPRITE_MES& m : m_h.Messages().To(&m_cb, nMessage))
        {
            const CTreeNode* p = reinterpret_cast<const CTreeNode*>(static_cast<intptr_t>(m.lParam));
            s += (s.empty() ? "" : " ") + std::to_string(m.nMessage) + "(" +
                 std::to_string(static_cast<int64_t>(m.wParam)) + "," + (p ? Narrow(p->m_strName.m_pStr) : "0") +
                 ")";
        }
        return s;
    }

    CCallbackParent m_cb;
    std::vector<CSprite*> m_rgInCb;
};
} // namespace TreeTest
