// CTool: a preview object with an identity (id, palette icon, name), an optional property panel that the edit view
// shows in its top row while the tool is current, the hooks the palette runs when the tool becomes current or stops
// being current (OnEnterTool, OnLeaveTool) and the messages the view passes on to it (ProcessMessage: its panel's and
// the algorithm worker's reports), all from the shared tool base.
// Tool objects live for the whole run and are shared by every editor page; m_pEditView is the view that made the
// tool current last. Never deleted through this interface. Main thread, but OnRender (see CPreviewObject).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <wx/gdicmn.h>
#include <wx/sharedptr.h>

#include "Src/Trevix/Tools/PreviewObject.h"

class CChannel8;
class CHalvicImage8;
class CHalvicImage16;
class COVLayer;
class CPanelSprite;
struct SPRITE_MES;

class CTool : public CPreviewObject
{
public:
    // The name field, terminator included.
    static constexpr int NAME_CHARS = 128;
    // Every tool's property panel: its control id is the tool's id + PANEL_ID_OFFSET, it lies at PANEL_Z_ORDER, its
    // plain items are of ITEM_KIND, and a panel with a grey floor keeps its light at least at the skin's grey
    // PANEL_SKIN_GREY.
    static constexpr unsigned int PANEL_ID_OFFSET = 30000;
    static constexpr int PANEL_Z_ORDER = 5;
    static constexpr int PANEL_SKIN_GREY = 5;
    static constexpr uint8_t ITEM_KIND = 1;

    CTool() = default;

    // The object as a tool when its type says it is one (10000 or more), or null. Whether the view hands it its
    // panel and messages is the registry's answer (CToolManagement::IsTool), not the type's.
    static CTool* FromObject(CPreviewObject* pObject);

    // TYPE_TOOL; the selection tools answer TYPE_SELECT_TOOL.
    unsigned int GetToolType() override;
    // Whether the tool can work at all (a tool may need a part of the program that registers itself); the registry
    // counts a tool that cannot as not built. Base: true.
    virtual bool CanRun() const;
    // Stores the id, the icon (not owned) and the name (cut to NAME_CHARS, always terminated); false without an icon
    // or its pixels. Derived tools call it first, then build their panels.
    bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName) override;
    // The registry lets the tools go (the window closes): a tool ends what it started (threads, menus on the window)
    // before its panel is released. Base: nothing.
    virtual void Free();

    // The tool's property panel at rc on the panel window, drawn without a background of its own (with the grey
    // floor when bGreyFloor), then filled by fillItems; m_pPanel points at it after success and is null otherwise.
    // Derived tools call it from Create, after CTool::Create.
    bool MakePanel(CPanelSprite& panel, const wxRect& rc, bool bGreyFloor, const std::function<bool()>& fillItems);

    // ---------------------------------------------------------------- moving pictures between document and layer
    // The brush tools, the shape change tool and the view's smart erase work on canvas-sized copies and put the
    // result back. All four lock the layer while they read or write its image (the view composites it meanwhile).
    // Cuts a canvas-sized mask down to the layer's image: pOut gets the layer image's size, each pixel the mask's
    // byte at its document point, 0 where that lies outside the mask (an empty mask gives all 0). False when pOut
    // cannot be made or the layer has no image.
    static bool MapMaskToLayer(const std::shared_ptr<COVLayer>& pLayer, CChannel8* pOut, const CChannel8* pDocMask);
    // A canvas-sized copy of the layer, transparent black where the layer does not cover the canvas; the parts of
    // the layer outside the canvas are left out. False without a view, for a layer that is not one of the view's
    // document's, or when pOut cannot be made.
    bool CreateMappedLayerImage(const std::shared_ptr<COVLayer>& pLayer, CHalvicImage16* pOut) const;
    // Puts a canvas-sized image back into the layer: the layer becomes the union of its rectangle and the bounding
    // rectangle of the image's pixels with alpha above 0 (it never shrinks), filled from the image and transparent
    // where the image does not reach; its offset moves to the union's top-left. False for an empty layer or image,
    // or when the new image cannot be made (the layer is then unchanged).
    static bool CopyMappedImageToLayer(const std::shared_ptr<COVLayer>& pLayer, const CHalvicImage16* pImage);
    // A document rectangle in layer points, clipped to the layer's image; a rectangle that misses the layer comes
    // back with width or height 0.
    static wxRect MapRectToLayer(const std::shared_ptr<COVLayer>& pLayer, const wxRect& rc);

    CPanelSprite* m_pPanel = nullptr;     // the property panel, a member of the derived tool; null for none

protected:
    ~CTool() = default;
};
