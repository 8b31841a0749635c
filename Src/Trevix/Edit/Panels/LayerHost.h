// How the layers panel and its list reach the main window: through the host of the editor page they lie in. Main
// thread.
#pragma once

class CSprite;
class IEditPageHost;

// The host of the nearest editor page among the sprite's ancestors; null when the sprite lies in none or the page has
// no host.
IEditPageHost* FindEditPageHost(const CSprite* pSprite);
// Drops the current tool through that host; nothing without one.
void ResetToolOfEditPage(const CSprite* pSprite);
