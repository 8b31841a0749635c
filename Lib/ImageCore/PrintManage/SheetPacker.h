// Sheet packing of the batch print: the photos and their copies (each a print size in inches), and the packing that
// puts every copy on a page and in a cell of it, largest copies first, halving free areas across their longer side
// while the copy still fits a half. The batch print dialog owns one and holds its sprite lock around every call
// that changes the arrangement, since the preview reads it from the render thread. Window-free.
#pragma once

#include "Lib/ImageCore/CoreUtil.h"
#include "Lib/ImageCore/HalvicImage.h"

#include <list>
#include <memory>
#include <vector>

class CPrintManage;
struct SINGLE_PHOTO;

constexpr int PHOTO_PATH_LEN = 1024; // wide characters of a batch photo's path, terminator included
constexpr int PHOTO_NAME_LEN = 256;  // wide characters of its shown name, terminator included
constexpr int COPY_NOT_PLACED = -1;  // page of a copy the packing has not reached
constexpr int COPY_UNPLACEABLE = -2; // page of a copy larger than the paper: the packing passes it by

// One copy of one photo in one print size.
struct ONE_COPY
{
    int nPresetIndex = -1;      // the size preset it was made from, -1 for a custom size
    double dWidth = 0;          // inches
    double dHeight = 0;         // inches
    int nPage = COPY_NOT_PLACED; // page index once placed
    CRectI rtCell;              // its cell on the page in dots; empty until placed
    SINGLE_PHOTO* pPhoto = nullptr; // the photo it belongs to; not owned
};

// One photo of the batch with the copies asked for. The copies are a list so a placed copy's address stays valid
// while others are added.
struct SINGLE_PHOTO
{
    wchar_t szPath[PHOTO_PATH_LEN] = {};
    wchar_t szName[PHOTO_NAME_LEN] = {};
    std::list<ONE_COPY> rgCopies;
    CHalvicImage8 imgThumb; // a small picture for the preview
    CHalvicImage8 imgIcon;  // 22 x 22, the list icon
};

using PHOTO_LIST = std::vector<std::unique_ptr<SINGLE_PHOTO>>;

// After the size preset nPresetIndex is removed from the preset list: its copies become custom copies of the same
// size and copies of later presets follow their preset down one place, so every copy stays listed under the preset
// it was made from.
void RemovePresetFromCopies(const PHOTO_LIST& rgPhotos, int nPresetIndex);

class CSheetPacker
{
public:
    // One free rectangle of an open page, in dots.
    struct BLANK_AREA
    {
        int nPage = 0;
        CRectI rect;
    };
    // One page of the arrangement; the page list's length is the page count.
    struct SINGLE_PAPER
    {
        void Clear() {}
    };

    // Fit tolerance of a copy against a free area or a half, in dots (half a millimetre).
    static constexpr int AREA_TOLERANCE = 5;
    // A half whose short side is below this is not taken; a spare half becomes a free area only above it. Dots.
    static constexpr int MIN_HALF = 50;

    // The paper of the page setup, in inches and in dots; it stays while the dialog is open.
    void SetPaper(const CPrintManage& printManage);

    // True when a w x h rectangle fits the box in one of its two upright orientations, up to the tolerance larger
    // than the box each way.
    static bool CanFitIn(double w, double h, double dBoxWidth, double dBoxHeight, double dTolerance);
    // Packing order: the larger area (square inches) first, equal areas by their photos' names without regard to
    // case; negative when pA goes first, 0 when neither does.
    static int CompareCopyBySize(const ONE_COPY* pA, const ONE_COPY* pB);
    // Free areas: the smaller short side first; negative when a goes first, 0 when neither does.
    static int CompareBlanks(const BLANK_AREA& a, const BLANK_AREA& b);

    // Rebuilds the placed-copy list: every copy of every photo, in photo order and then copy order, unplaced.
    void ResetCopies(const PHOTO_LIST& rgPhotos);
    // The first copy of the placed-copy list that is not yet placed; null when none is left.
    ONE_COPY* PeekBiggestCopy() const;
    // Places one copy: on the free area with the shortest short side that holds it, or on a new page, halved down
    // to the smallest half that still holds it. A copy larger than the paper is marked COPY_UNPLACEABLE.
    void ArrangementCopy(ONE_COPY* pCopy);
    // The whole packing, from scratch; the same photos and copies always give the same pages. Returns 0.
    int Arrangement(const PHOTO_LIST& rgPhotos);
    // Forgets the arrangement (pages, free areas, placed list) and unplaces its copies, as the dialog must before
    // it adds or removes a photo, copy or preset, so nothing keeps pointing at a copy that goes.
    void Discard();

    // Where a copy of the given size (inches) is drawn in its cell, in dots: at its true size, upright when it fits
    // so and turned a quarter when only that fits, centred. A copy up to the fit tolerance larger than the cell
    // (the packing lets it in) is shrunk to the cell with its proportions kept. False when it is larger still.
    static bool FitCopyToCell(double dWidthInch, double dHeightInch, const CRectI& rtCell, CRectI* pTarget,
                              bool* pTurned);

    int GetPageCount() const { return int(m_rgPages.size()); }

    std::vector<ONE_COPY*> m_rgPlaced; // every copy, in packing order; the photos own them
    std::vector<SINGLE_PAPER> m_rgPages;
    std::vector<BLANK_AREA> m_rgBlanks;
    double m_dPaperWidth = 0; // inches
    double m_dPaperHeight = 0;
    int m_nPW = 0; // the paper in dots
    int m_nPH = 0;
};
