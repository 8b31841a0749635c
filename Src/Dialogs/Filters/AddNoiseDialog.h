// CAddNoiseDialog: the old-photo look, laid out by "IDD_DLG_ADDNOICE": noise (1242), colour fading (1248), scratches
// (1243) and dark corners (1246) as sliders whose values reach the record through data exchange, the film or photo
// look (check boxes 1244 and 1245), and a reduced copy of the photo in control 1247 where a click places the centre
// of the dark corners (a marker shows it; the cross cursor over the picture). No preview until the first change.
// Threads: the reduced copy is made on the main thread (at opening and after Apply) and drawn on the render thread
// under the dialog's lock.
#pragma once

#include "Lib/ImageCore/HalvicImage.h"
#include "Lib/ImageCore/ImageList.h"
#include "Src/Algorithm/Filters/Effects/AddSomething.h"
#include "Src/Dialogs/Filters/FilterFamily.h"

struct ADD_NOISE_VALUES
{
    int32_t nNoise = 0;
    int32_t nFading = 0;
    bool bFilm = false;
    int32_t nScratch = 0;
    int32_t nDarkCorner = 0;
    int32_t nCenterX = 50; // percent of the width
    int32_t nCenterY = 50; // percent of the height
};
CAddSomething::_PARAM_ MakeAddNoiseRecord(const ADD_NOISE_VALUES& values);
// The area rcArea fitted to a W : H photo, centred (integer halves).
wxRect FitDarkCornerPicture(const wxRect& rcArea, int nPhotoWidth, int nPhotoHeight);
// The centre in percent for a click at pt in the picture; false outside it.
bool DarkCornerCenterAt(const wxRect& rcPicture, wxPoint pt, int* pnX, int* pnY);
// The marker's top-left corner for a centre in percent.
wxPoint DarkCornerMarker(const wxRect& rcPicture, int nX, int nY);

class CAddNoiseDialog : public CFilterFamilyMemberDlg<CAddSomething>
{
public:
    static constexpr unsigned int IDC_NOISE = 1242;
    static constexpr unsigned int IDC_SCRATCH = 1243;
    static constexpr unsigned int IDC_FILM = 1244;
    static constexpr unsigned int IDC_PHOTO = 1245;
    static constexpr unsigned int IDC_DARK_CORNER = 1246;
    static constexpr unsigned int IDC_PICTURE = 1247;
    static constexpr unsigned int IDC_FADING = 1248;
    static constexpr int MARKER_CELL = 12;
    static constexpr int MARKER_HALF = 5;

    CAddNoiseDialog();
    void OnPreview() override;
    bool ProcessMessage(wxSharedPtr<SPRITE_MES> pMes) override;
    bool RenderBaseLayer(unsigned int now) override;
    void OnMouseMove(wxPoint pt, wxMouseEvent& evt) override;
    void OnLButtonDown(wxPoint pt, wxMouseEvent& evt) override;
    bool OnSetCursor(wxPoint pt) override;
    // After Apply the picture shows the applied photo.
    void ResetParameters() override;
    // The check boxes show the look.
    void UpdateInterface();

    const wxRect& GetPictureRect() const { return m_rcPicture; }
    wxPoint GetCenter() const { return wxPoint(m_values.nCenterX, m_values.nCenterY); }
    bool IsFilmLook() const { return m_values.bFilm; }

protected:
    bool InitControls() override;

private:
    // The reduced copy of the preview source for the picture; false (the old one dropped) when it cannot be made.
    bool MakePicture();
    // The black area of 1247, the reduced photo and the marker on the dialog's canvas. Render thread, under the lock.
    void DrawDrakCornerPicture();

    CHalvicImageList m_icons;
    CHalvicImage8 m_imgPicture;
    wxRect m_rcArea;
    wxRect m_rcPicture;
    ADD_NOISE_VALUES m_values;
};
