#pragma once

// direction 1: reads table config into the six option settings; 0: writes them back.
void ConfigLoadSave(int direction);
