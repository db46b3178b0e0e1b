// Parameter reads and writes of the MIDI-family boxes, over UDP datagrams.
// The caller opens the UDP socket on the command port and closes it.
// Results (protocol/wire/results.h): kOk, kNoSocket (or, for the configuration
// writes, kNameTooLong), kFirstExchangeFailed, kNameExchangeFailed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "protocol/wire/udp_codec.h"

namespace ostrix {

int ReadTimecodeParameters(int socket, UDPMIDIParameters& parameters, uint32_t boxAddress,
                           unsigned replyTime, bool port5004);
int ReadMIDIParameters(int socket, UDPMIDIParameters& parameters, uint32_t boxAddress,
                       unsigned replyTime, bool port5004);
int WriteTimecodeParameters(int socket, const UDPMIDIParameters& parameters, uint32_t boxAddress,
                            unsigned replyTime, bool port5004);
int WriteMIDIParameters(int socket, const UDPMIDIParameters& parameters, uint32_t boxAddress,
                        unsigned replyTime, bool port5004);
int ReadRTPMIDIParameters(int socket, int port, RTPMIDIParameters& parameters, uint32_t boxAddress,
                          unsigned replyTime);
int WriteRTPMIDIParameters(int socket, int port, const RTPMIDIParameters& parameters,
                           uint32_t boxAddress, unsigned replyTime);
int ReadUMPParameters(int socket, int endpoint, UMPParameters& parameters, uint32_t boxAddress,
                      unsigned replyTime);
int WriteUMPParameters(int socket, int endpoint, const UMPParameters& parameters,
                       uint32_t boxAddress, unsigned replyTime);

// Asks the box for its application information on `socket` (UDP, command
// port 5004 side) and checks the reply as above; false when none came.
bool ProbeRtpFirmware(int socket, uint32_t address, unsigned replyTime);

}  // namespace ostrix
