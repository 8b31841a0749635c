// CTool: a preview object with an identity (id, palette icon, name), an optional property panel that the edit view
// shows in its top row while the tool is current, the hooks the palette runs when the tool becomes current or stops
// being current, and the messages the view passes on to it (its panel's and the algorithm worker's reports).
// Tool objects live for the whole run and are shared by every editor page; m_pEditView is the view that made the
// tool current last. Never deleted through this interface. Main thread, but OnRender (see CPreviewObject).
#pragma once

#include <wx/sharedptr.h>

#include "Src/Trevix/Tools/PreviewObject.h"

class CHalvicImage8;
class CPanelSprite;
struct SPRITE_MES;

class CTool : public CPreviewObject
{
public:
    // The name field, terminator included.
    static constexpr int NAME_CHARS = 128;

    CTool() = default;

    // Every tool object is one of the registered tools: the type tells a tool from a plain preview object. The
    // object as a tool, or null.
    static CTool* FromObject(CPreviewObject* pObject);

    // TYPE_TOOL; the selection tools answer TYPE_SELECT_TOOL.
    unsigned int GetToolType() override;
    // The tool became current; false refuses, and the palette then selects no tool. Base: true.
    virtual bool OnEnterTool();
    // Another object, or none, replaces the tool. Base: nothing.
    virtual void OnLeaveTool();
    // Stores the id, the icon (not owned) and the name (cut to fit, always terminated); false without an icon or its
    // pixels. Derived tools call it first, then build their panels.
    virtual bool Create(unsigned int nID, CHalvicImage8* pIcon, const wchar_t* pszName);
    // Messages the view passes on: from the tool's panel or a control in it, and the worker's reports. Base: ignored.
    virtual void ProcessMessage(wxSharedPtr<SPRITE_MES> pMes);

    unsigned int m_nID = 0;               // the tool's id, also its palette button's id
    CHalvicImage8* m_pIcon = nullptr;     // the palette icon; not owned
    wchar_t m_szName[NAME_CHARS] = {};    // the display name, the palette button's tip
    CPanelSprite* m_pPanel = nullptr;     // the property panel, a member of the derived tool; null for none

protected:
    ~CTool() = default;
};
