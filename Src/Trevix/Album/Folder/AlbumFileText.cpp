// Texts of the album's file operations.
#include "Src/Trevix/Album/Folder/AlbumFileText.h"

#include "Lib/RenderWindow/Resource/HalvicApplication.h"
#include "Src/Trevix/Album/Folder/FolderNameText.h"
#include "Src/Trevix/Album/Folder/FolderPathParts.h"

std::wstring AlbumFileText(const char* pszKey, std::initializer_list<FORMAT_ARG> args, const wchar_t* pszFallback)
{
    // A null text is passed on as an empty one, with the fallback beside it.
    const wchar_t* pszText = Str(pszKey);
    return SafeFormat(pszText ? pszText : L"", args, pszFallback);
}

std::wstring AlbumFileShownName(const std::string& szPath)
{
    const std::string sz = WithoutFinalSlash(szPath);
    const size_t nSlash = sz.rfind('/');
    // "/photos/trip/" is shown as "trip". A byte that is not valid UTF-8 becomes an escape
    // character instead of making the conversion fail.
    return WideFromFileName(nSlash == std::string::npos ? sz : sz.substr(nSlash + 1));
}

std::wstring AlbumFileNameLines(const std::vector<std::string>& rgPaths, size_t nMax)
{
    std::wstring sz;
    for (size_t i = 0; i < rgPaths.size(); i++)
    {
        // Tested before a name is added: with nMax 10, ten paths give ten names and no dots, while
        // eleven give ten names and the dots.
        if (i == nMax)
        {
            sz += L"\n...";
            break;
        }
        sz += L"\n" + AlbumFileShownName(rgPaths[i]);
    }
    return sz;
}
