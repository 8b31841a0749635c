// A dense vector of doubles with a diagnostic label, the working storage of the conjugate-gradient solver.
#pragma once

#include <cstdint>

class CVector
{
public:
    CVector() = default;
    ~CVector();
    CVector(const CVector&) = delete;
    CVector& operator=(const CVector&) = delete;

    // Replaces the elements by n uninitialised ones (none for 0) and copies at most 31 characters of pszLabel when
    // given; false only when the memory cannot be had (the vector is then empty).
    bool Create(uint32_t n, const wchar_t* pszLabel = nullptr);
    // Element i; i must lie below the size.
    double operator[](uint32_t nIndex) const;
    double* Data() const { return m_pValues; }
    // An empty vector first takes the other's size; equal sizes copy every element, different sizes copy nothing.
    CVector& operator=(const CVector* pOther);
    // Sum of the products of the elements, accumulated in double; the sizes must match (0 otherwise).
    double DotProduct(const CVector* pOther) const;
    void Free();

    double* m_pValues = nullptr;  // owned
    wchar_t m_szName[32] = {};
    uint32_t m_nSize = 0;
};
