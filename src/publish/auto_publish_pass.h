#pragma once

// One automatic publishing pass over the unpublished PostLog rows; returns 1.
int AutoPublishPass();
