// The stereo command's collection: every selected photo is compared with the first (the full same-photo test) and
// folder entries are skipped before the count rule of exactly two photos ("leftright"); a No to a photo of another
// scene ends the command; the pair goes to the stereo dialog in list order, the first photo the left view.
#include "Src/Trevix/Album/Merge/MultiShotMerge.h"

#include <gtest/gtest.h>

#include "Tests/Common/TestImages.h"
#include "Tests/Trevix/Album/Merge/MultiShotFakeHost.h"

namespace
{
class MultiShotStereo : public ::testing::Test
{
protected:
    void SetUp() override { LoadShippedTexts(); }

    void Select(const std::vector<MULTI_SHOT>& rgShots)
    {
        for (const MULTI_SHOT& shot : rgShots)
        {
            m_host.rgList.push_back(shot);
            m_host.thumbs[shot.szPath] = TestImages::Ramp8(100, 75);
        }
    }

    CFakeMultiShotHost m_host;
    const MULTI_SHOT a = Shot(L"a"), b = Shot(L"b"), c = Shot(L"c");
    const MULTI_SHOT folder = Shot(L"trip", CMultiShotMerge::KIND_FOLDER);
};
} // namespace

TEST_F(MultiShotStereo, ThreePhotosEndWithLeftrightAfterAllWereComparedAndFoldersSkipped)
{
    Select({a, folder, b, c});
    m_host.rgNotSame = {c.szPath};
    m_host.nAnswer = CMultiShotMerge::ANSWER_YES;
    EXPECT_FALSE(CMultiShotMerge(m_host).RunStereo());
    EXPECT_EQ((std::vector<std::wstring>{a.szPath, b.szPath, c.szPath}), m_host.rgThumbLoads);
    EXPECT_FALSE(m_host.LastTestWasSizeOnly()) << "the full same-photo test";
    EXPECT_EQ((std::vector<std::string>{"photonotsame", "leftright"}), m_host.Keys());
    EXPECT_EQ(3, m_host.rgMessages.back().nIcon);
    EXPECT_FALSE(m_host.rgMessages.back().bBusyShown);
    EXPECT_TRUE(m_host.rgStereoPairs.empty());
}

TEST_F(MultiShotStereo, OnePhotoOrANoEndsTheCommand)
{
    Select({a});
    EXPECT_FALSE(CMultiShotMerge(m_host).RunStereo());
    EXPECT_EQ(std::vector<std::string>{"leftright"}, m_host.Keys());

    CFakeMultiShotHost host;
    host.rgList = {a, b};
    host.thumbs[a.szPath] = host.thumbs[b.szPath] = TestImages::Ramp8(100, 75);
    host.rgNotSame = {b.szPath};
    host.nAnswer = CMultiShotMerge::ANSWER_NO;
    EXPECT_FALSE(CMultiShotMerge(host).RunStereo());
    EXPECT_EQ(std::vector<std::string>{"photonotsame"}, host.Keys());
    EXPECT_TRUE(host.rgStereoPairs.empty());
}

TEST_F(MultiShotStereo, ThePairGoesToTheDialogInListOrder)
{
    Select({b, folder, a});
    EXPECT_TRUE(CMultiShotMerge(m_host).RunStereo());
    EXPECT_TRUE(m_host.rgMessages.empty());
    ASSERT_EQ(1u, m_host.rgStereoPairs.size());
    EXPECT_EQ(b.szPath, m_host.rgStereoPairs[0].first.szPath);
    EXPECT_EQ(a.szPath, m_host.rgStereoPairs[0].second.szPath);
    EXPECT_FALSE(m_host.bBusy);
}
