// Planted for the clash finder: a source of its own names only, which nothing reports.
static int OwnCounter = 0;
