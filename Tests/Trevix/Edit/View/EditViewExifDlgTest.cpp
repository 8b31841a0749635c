// The edit view's EXIF dialog as the program registers it: the information item and command 18002 wait for the
// registration, and the command opens the real dialog on the photo's file, whose written artist and F-number the
// page's metadata shows afterwards.
#include "Src/Trevix/Edit/View/EditViewExifDlg.h"

#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/HalvicImage.h"
#include "Src/Trevix/Edit/Commands/EditCommandIds.h"
#include "Src/Trevix/Edit/Commands/EditCommandRoutes.h"
#include "Tests/Common/ExifThumbJpeg.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Trevix/Edit/View/EditViewCommandFixture.h"
#include "Tests/Trevix/ShellFixture.h"

namespace
{
class EditViewExifDlgTest : public EditViewCommandFixture
{
protected:
    CTempDir m_dir;
};

// Starts the edit of a row of the dialog and puts the text into its edit box, as typing does.
void TypeIntoRow(CExifDlg& dlg, unsigned int nGroup, unsigned int nRow, const wchar_t* pszText)
{
    CPropItem* pItem = CExifDlg::GetPropItem(dlg.GetGroup(nGroup), nRow);
    ASSERT_NE(nullptr, pItem);
    CSPropertyList& list = dlg.GetPropList();
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetPropItem(i) == pItem)
        {
            list.OnEditItem(i);
            list.GetEditBox().SetText(pszText, /*bSelectAll=*/false);
            return;
        }
    FAIL() << "row " << nRow << " is not listed";
}
} // namespace

TEST_F(EditViewExifDlgTest, TheCommandsRowMakesTheExifDialog)
{
    ASSERT_TRUE(OpenBench(64, 48));
    EXPECT_TRUE(CEditCommandRoutes::IsBuilt(CMD_PHOTO_PROPERTY));
    const EDIT_COMMAND_ROUTE* pRow = CEditCommandRoutes::FindDialog(CMD_PHOTO_PROPERTY);
    ASSERT_NE(nullptr, pRow);
    ASSERT_TRUE(pRow->makeDialog);
    EXPECT_NE(nullptr, dynamic_cast<CEditViewExifDlg*>(pRow->makeDialog().get()));
    EXPECT_EQ(std::wstring(CExifDlg::LAYOUT), pRow->pszLayout);
}

TEST_F(EditViewExifDlgTest, TheCommandOpensTheDialogAndThePageShowsWhatItWrote)
{
    ASSERT_TRUE(OpenBench(64, 48));
    CHalvicImage8 img;
    ASSERT_TRUE(img.Create(64, 48));
    ExifThumbJpeg::CAMERA_DATA camera;
    camera.nFNumberTenths = 28;
    const std::string szPhoto = m_dir.File("photo.jpg");
    WriteBytes(szPhoto, ExifThumbJpeg::WithThumbnail(ExifThumbJpeg::Encode(img, 90), {}, camera));
    const std::wstring szWide = wxString::FromUTF8(szPhoto).ToStdWstring();
    szWide.copy(Doc().m_szPath, DOC_PATH_LEN - 1);
    Doc().m_szPath[szWide.size()] = 0;

    m_h.ExpectModal(CModalScript()
                        .Click(CDialogSprite::ID_OK)
                        .Do("type",
                            [](CSpriteHarness&, CPopupSprite& popup) {
                                auto* pDlg = dynamic_cast<CExifDlg*>(&popup);
                                ASSERT_NE(nullptr, pDlg);
                                TypeIntoRow(*pDlg, CExifDlg::GROUP_GENERAL, CExifDlg::ROW_ARTIST, L"Test Artist");
                                TypeIntoRow(*pDlg, CExifDlg::GROUP_CAMERA, CExifDlg::ROW_F_NUMBER, L"5.6");
                            })
                        .Click(CDialogSprite::ID_OK));
    ASSERT_TRUE(CEditCommandRoutes::Run(*m_pPage, CMD_PHOTO_PROPERTY));
    ExpectNoScriptLeft();
    const EXIF_INFO& info = m_pPage->GetMetaData().m_Info;
    ASSERT_TRUE(info.m_strArtist.IsValid());
    EXPECT_EQ(std::wstring(L"Test Artist"), info.m_strArtist.m_pStr);
    EXPECT_EQ(56000, info.m_FNumber.nNumerator);
    EXPECT_EQ(10000, info.m_FNumber.nDenominator);
}
