// Dense double vector.
#include "Src/Algorithm/MatrixCalc/Vector.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "Lib/ImageCore/CoreAssert.h"

// Owns one heap array of doubles: Create and Free keep the pointer and the size in step, and
// element access, copying and the dot product take their bounds from that size.
CVector::~CVector()
{
    Free();
}

bool CVector::Create(uint32_t n, const wchar_t* pszLabel)
{
    Free();
    if (pszLabel != nullptr)
    {
        std::wcsncpy(m_szName, pszLabel, 31);
        // wcsncpy writes no terminator when the label has 31 or more characters.
        m_szName[31] = L'\0';
    }
    if (n == 0)
        return true;
    m_pValues = new (std::nothrow) double[n];
    if (m_pValues == nullptr)
        return false;
    m_nSize = n;
    return true;
}

double CVector::operator[](uint32_t nIndex) const
{
    CORE_ASSERT(nIndex < m_nSize);
    return nIndex < m_nSize ? m_pValues[nIndex] : 0.0;
}

CVector& CVector::operator=(const CVector* pOther)
{
    if (pOther == nullptr || pOther == this)
        return *this;
    if (m_nSize == 0 && !Create(pOther->m_nSize))
        return *this;
    // Two empty vectors skip the copy, as their pointers are null.
    if (m_nSize == pOther->m_nSize && m_nSize != 0)
        std::memcpy(m_pValues, pOther->m_pValues, sizeof(double) * m_nSize);
    return *this;
}

double CVector::DotProduct(const CVector* pOther) const
{
    if (pOther == nullptr || m_nSize != pOther->m_nSize)
        return 0.0;
    double dSum = 0;
    for (uint32_t i = 0; i < m_nSize; ++i)
        dSum += m_pValues[i] * pOther->m_pValues[i];
    return dSum;
}

void CVector::Free()
{
    delete[] m_pValues;
    // Nulling the pointer lets Create or the destructor call this again without a double delete;
    // the label stays.
    m_pValues = nullptr;
    m_nSize = 0;
}
