// Files the image readers must refuse without harm, made in a temp folder for the tests of every road that opens a
// picture file from outside (paste of a file list, adding a picture as a layer): a text file named like a PNG, a PNG
// cut off halfway with its first data chunk broken, a PNG one pixel wider than the size limit, and a folder named
// like a PNG.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "Lib/ImageCore/ImageFileType.h"
#include "Tests/Common/TestEnv.h"
#include "Tests/Common/TestImages.h"

struct REFUSED_PICTURE_FILES
{
    std::string szText;
    std::string szDamaged;
    std::string szOverLimit;
    std::string szFolder;
};

// Makes the files in the folder; a step that fails fails the test.
inline void MakeRefusedPictureFiles(const CTempDir& dir, REFUSED_PICTURE_FILES* pFiles)
{
    pFiles->szText = dir.File("notes.png");
    {
        FILE* p = std::fopen(pFiles->szText.c_str(), "wb");
        ASSERT_TRUE(p);
        std::fputs("not a picture at all\n", p);
        std::fclose(p);
    }
    pFiles->szDamaged = dir.File("damaged.png");
    {
        ASSERT_TRUE(TestImages::Ramp8(64, 64)->SaveToFile(wxString(pFiles->szDamaged).wc_str(), true));
        FILE* p = std::fopen(pFiles->szDamaged.c_str(), "r+b");
        ASSERT_TRUE(p);
        std::fseek(p, 0, SEEK_END);
        const long nSize = std::ftell(p);
        ASSERT_EQ(0, ftruncate(fileno(p), nSize / 2)); // the picture data cut off halfway
        std::fseek(p, 40, SEEK_SET);
        std::fputs("garbage", p); // and the first data chunk broken
        std::fclose(p);
    }
    pFiles->szOverLimit = dir.File("wide.png");
    ASSERT_TRUE(TestImages::Flat8(IMAGE_MAX_LOAD_SIDE + 1, 1, CPixel8(1, 2, 3, 255))
                    ->SaveToFile(wxString(pFiles->szOverLimit).wc_str(), true));
    pFiles->szFolder = dir.File("folder.png");
    ASSERT_EQ(0, mkdir(pFiles->szFolder.c_str(), 0700));
}
