#pragma once

// Registers the dialogs' images (check images, icons). The resources live in a static library, so
// they are registered by hand before first use; repeated calls do nothing.
void InitDialogResources();
