// Planted for the clash finder: a second fixture namespace with a like-named helper, opened as well.
namespace KitB
{
int Helper() { return 2; }
}
using namespace KitB;
