// Metadata for tests: one EXIF text entry (make 271, model 272, date 306, ...) added to a CMetaData's items, as a
// photo's EXIF block reads into it; false when the value cannot be kept.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Lib/ImageCore/Meta/MetaData.h"

inline bool AddExifText(CMetaData& meta, uint16_t nTag, const std::string& szText)
{
    constexpr uint16_t EXIF_ASCII = 2;
    auto pItem = std::make_shared<CMetaDataItem>();
    pItem->m_nTag = nTag;
    pItem->m_nFormat = EXIF_ASCII;
    pItem->m_nType = MetaTypeOfExifFormat(EXIF_ASCII);
    if (!pItem->SetValue(szText.c_str(), static_cast<unsigned>(szText.size() + 1)))
        return false;
    meta.m_rgpItems.push_back(pItem);
    return true;
}
