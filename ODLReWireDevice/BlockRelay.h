// The relay of one host audio block: keeps the panel link up, publishes the transport, passes
// events both ways, fills the host's channels from the panel's blocks and turns the panel's play,
// stop and tempo wishes into host events.
#pragma once

#include "DeviceState.h"

void DriveAudioBlock(DeviceState* device, const HostBlockInput* input, HostBlockOutput* output);

void UpdateTransportInfo(TransportRecord* transport, const HostBlockInput* input);
void SendHostEvents(const HostBlockInput* input, LinkEventQueue* queue, int frameShift);
int CopyPanelAudio(PanelLink* link, const HostBlockInput* input, HostBlockOutput* output, int framesWanted,
                   int hostOffset);
void ClearHostOutput(const HostBlockInput* input, HostBlockOutput* output);
void ReceivePanelEvents(PanelLink* link, HostRequests* requests, const HostBlockInput* input,
                        HostBlockOutput* output, int frameShift);
