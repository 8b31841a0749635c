// An ordered list of 8-bit icons: cuts icon strips (equal-width cells side by side) into separate images, collects
// single images and other lists, and rescales a range of its icons. The list owns its images; a pointer taken with
// operator[] stays valid (and is resized in place) until Free or the list's end.
#pragma once

#include <memory>
#include <vector>

class CHalvicImage8;

class CHalvicImageList
{
public:
    CHalvicImageList();
    ~CHalvicImageList();
    CHalvicImageList(const CHalvicImageList&) = delete;
    CHalvicImageList& operator=(const CHalvicImageList&) = delete;

    // Loads the strip file (any format the image files read) and appends its cells (AddStrip). False when the file
    // cannot be read; the list is then as it was.
    bool Create(const wchar_t* pszPath, int nCellWidth);
    // The same as Create: appends the cells of a strip file.
    bool Add(const wchar_t* pszPath, int nCellWidth);
    // Appends the image loaded from the file; false (nothing appended) when it cannot be read.
    bool Add(const wchar_t* pszPath);

    // Appends the cells of an already loaded strip, left to right: strip width / nCellWidth images of nCellWidth x
    // strip height; columns left over at the right are dropped. False for an empty strip or a cell width below 1.
    // Every add appends all or nothing: on false the list is as it was.
    bool AddStrip(const CHalvicImage8* pStrip, int nCellWidth);
    // Appends a copy of every image of the other list (which may be this list).
    bool Add(const CHalvicImageList* pList);
    // Appends a copy of the image; a null or empty image appends an empty image.
    bool Add(const CHalvicImage8* pImage);

    // Rescales images nFirst .. nLast - 1 (-1: from the first, to the end) to nWidth, keeping their aspect
    // (height * nWidth / width), by 2 x 2 sub-sampling. Empty images stay empty. False for a range outside the list
    // or a width below 1; a failure stops there, the images before it are already resized.
    bool Resize(int nWidth, int nFirst, int nLast);

    // Deletes every image and empties the list.
    void Free();
    // The image at the index; no bounds check.
    CHalvicImage8* operator[](unsigned nIndex) const { return m_rgImages[nIndex].get(); }
    // The image at the index, or null when the list has no such image (a strip with fewer cells than asked for).
    CHalvicImage8* At(int nIndex) const
    {
        return nIndex >= 0 && nIndex < Size() ? m_rgImages[static_cast<size_t>(nIndex)].get() : nullptr;
    }
    int Size() const { return static_cast<int>(m_rgImages.size()); }

private:
    // Moves the new images to the end of the list, all or nothing.
    bool Append(std::vector<std::unique_ptr<CHalvicImage8>>& rgNew);

    std::vector<std::unique_ptr<CHalvicImage8>> m_rgImages;
};
