// CSTabPage: the base of every page of the application (album, editor, side panels, extraction pages). A page is a
// message sprite with a name and a title picture made from that name, which the containers (tab frames and the
// vertical frames) draw on their strips and title bars, and three hooks a container calls around a page switch.
// A name "icon:[file]text" gives a title of that picture (from the skin folder, else the basic folder), a 5-pixel gap
// and the text; any other name is text only.
// Threads: created, named and switched on the main thread; the containers' render step reads the title picture,
// which is only replaced while the page is not in a container.
// Ownership: a page is made and deleted by its owner; a container lists it as a child without owning it.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/RenderWindow/Core/MessageSprite.h"

class CSTabPage : public CMessageSprite
{
public:
    // Characters of the name field, terminator included; longer names are cut to 29 characters and "..".
    static constexpr int NAME_CHARS = 32;
    // Title text: the default face at this size, bold, at most this wide (less the icon's width).
    static constexpr int TITLE_FONT_SIZE = 14;
    static constexpr int TITLE_MAX_WIDTH = 168;
    // Gap between the icon and the text of a title.
    static constexpr int TITLE_ICON_GAP = 5;

    explicit CSTabPage(const wchar_t* pszName);
    ~CSTabPage() override;

    // Copies the name into the fixed field. The title picture is made from it when the page is created, so the final
    // (translated) name is set before the page is handed to a container.
    void SetName(const wchar_t* pszName);
    const wchar_t* GetName() const { return m_szName; }

    // CSprite::Create, then the title picture; false when either fails.
    virtual bool Create(CSprite* pParent, CRenderCore* pWnd, unsigned int nID, wxRect rect, int nZOrder);
    // The page became current. The default empties the native menu bar; pages with menus install their own.
    virtual void AfterChangeToCurPage();
    // The page stops being current (editor pages swap their documents out here). The default does nothing.
    virtual void SaveMemory();
    // The page is about to become current; false refuses the switch. The default accepts.
    virtual bool RecoverMemory();

    // Builds the title picture from the name. False for an "icon:[" name without "]", an icon that is not a plain
    // file name or loads from neither folder, a text that cannot be rendered, a name that gives neither icon nor
    // text, or a picture that cannot be had.
    bool CreateTitleBmp();
    const CHalvicImage8& GetTitlePicture() const { return m_imgTitle; }

    void Free(bool bAll) override;

protected:
    CHalvicImage8 m_imgTitle;     // empty before Create
    wchar_t m_szName[NAME_CHARS]; // always terminated
};
