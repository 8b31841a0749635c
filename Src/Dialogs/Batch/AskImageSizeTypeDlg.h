// CAskImageSizeTypeDlg: the question, while a history becomes a scheme, how a recorded image-size step applies to
// other photos: keep its width (1150), its height (1151), its long side (1155) or its pixel count (1152), the other
// side following each photo's proportions. Laid out by "IDD_DLG_ASK_ISTYPE" (the tip 1002 above the four boxes). A
// clicked box writes its size type into the step's record at once; OK is enabled only once a type is chosen.
// The record belongs to the caller (a copy of the history step in the scheme being built) and outlives the dialog.
// Main thread.
#pragma once

#include <cstdint>
#include <string>

#include "Lib/RenderWindow/Dialog/DialogSprite.h"

class CSCheckBox;

class CAskImageSizeTypeDlg : public CDialogSprite
{
public:
    static constexpr const wchar_t* LAYOUT_NAME = L"IDD_DLG_ASK_ISTYPE";
    static constexpr unsigned int IDC_TIP = 1002;
    static constexpr unsigned int IDC_BY_WIDTH = 1150;
    static constexpr unsigned int IDC_BY_HEIGHT = 1151;
    static constexpr unsigned int IDC_BY_LONG_SIDE = 1155;
    static constexpr unsigned int IDC_BY_PIXELS = 1152;
    // The size types of the image-size record (0: not chosen).
    static constexpr int32_t TYPE_NONE = 0;
    static constexpr int32_t TYPE_WIDTH = 1;
    static constexpr int32_t TYPE_HEIGHT = 2;
    static constexpr int32_t TYPE_LONG_SIDE = 3;
    static constexpr int32_t TYPE_PIXELS = 4;
    // The record holds the size type at this offset; a shorter record cannot carry the answer.
    static constexpr int TYPE_OFFSET = 40;
    static constexpr int MIN_RECORD_BYTES = TYPE_OFFSET + 4;
    // Each formatted text is cut to this many characters.
    static constexpr size_t MAX_TEXT_CHARS = 255;

    CAskImageSizeTypeDlg();
    ~CAskImageSizeTypeDlg() override;

    // The image-size record to read the size from and write the answer into, nLength bytes; set before Create. A
    // record under MIN_RECORD_BYTES is not taken (the dialog then does not open).
    void SetRecord(uint8_t* pRecord, int nLength);

    // The base; false (the dialog does not open) without a record or when the tip or a box is missing; the texts
    // with the recorded width and height; the boxes and OK from the record's size type.
    bool OnInitDialog() override;
    // Each box is checked exactly when the record's size type is its own; OK enabled with a type.
    void UpdateInterface();
    // A click on one of the four boxes stores its size type; every message then goes to the base.
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    void Free(bool bAll) override;

    // The record's size type (TYPE_NONE without a record).
    int32_t GetSizeType() const;
    // The texts of the tip and the four boxes in table order: each string-table format filled with the numbers, or
    // the built-in English one where the table's text asks for other numbers.
    static std::wstring TipText(int nWidth, int nHeight);
    static std::wstring BoxText(int nBox, int nWidth, int nHeight);

private:
    static constexpr int BOXES = 4;
    void SetSizeType(int32_t nType);

    uint8_t* m_pRecord = nullptr; // not owned
    CSCheckBox* m_rgpBoxes[BOXES] = {};
};

// The registered image-size question of the scheme flow (SchemeFlowDialogs.h): the dialog on the record, run
// modally; true only when it ended with OK. False, with nothing shown, for a record too short to hold the answer or
// when the dialog cannot be made.
bool AskImageSizeTypeInDialog(uint8_t* pRecord, int nLength);
