// Planted for the clash finder: a fixture namespace opened by a using-directive.
namespace KitA
{
int Helper() { return 1; }
}
using namespace KitA;
