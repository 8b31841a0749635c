// Planted for the clash finder: a name taken from one namespace by a using-declaration.
using KitC::Compare;
