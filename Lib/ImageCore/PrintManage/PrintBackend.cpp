// The installed print backend.
#include "Lib/ImageCore/PrintManage/PrintBackend.h"

#include <utility>

namespace
{
// Stands in until the program installs its backend: no printer, so the page setup is always cancelled.
class CNoPrinterBackend : public CPrintBackend
{
public:
    bool SetupPage(PRINT_PAPER_SETUP&) override { return false; }
    CPrintPage* GetPrinterPage() override { return nullptr; }
    void Print(CPrintout&) override {}
};

std::shared_ptr<CPrintBackend>& InstalledBackend()
{
    static std::shared_ptr<CPrintBackend> s_pBackend = std::make_shared<CNoPrinterBackend>();
    return s_pBackend;
}
} // namespace

CPrintBackend& GetPrintBackend()
{
    return *InstalledBackend();
}

void SetPrintBackend(std::shared_ptr<CPrintBackend> pBackend)
{
    InstalledBackend() = pBackend ? std::move(pBackend) : std::make_shared<CNoPrinterBackend>();
}
