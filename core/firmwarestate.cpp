/*
 * Defines the firmware update state, with every flag, checksum, step and address starting at zero.
 */
#include "firmwarestate.h"

int g_HasDspImage = 0;
int g_HasMcuImage = 0;
int g_HasPanelImage = 0;
int g_McuChecksum = 0;
int g_PanelChecksum = 0;
int g_UpgradeSteps = 0;
int g_DspUpState = 0;
int g_McuUpState = 0;
int g_PanelUpState = 0;
int g_DspUpAddr = 0;
uint8_t g_UpConnectFirst = 0;
