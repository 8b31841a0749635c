#include "Bench/Common/BenchCorpus.h"

#include <cstdlib>

namespace BenchCorpus
{
std::string Dir()
{
    const char* psz = std::getenv("TREVIX_SHARED");
    return std::string(psz ? psz : "../shared") + "/corpus";
}
} // namespace BenchCorpus
