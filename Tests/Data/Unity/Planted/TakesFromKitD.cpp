// Planted for the clash finder: the same name taken from another namespace.
using KitD::Compare;
