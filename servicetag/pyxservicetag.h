/* Client of the handset's credential server ("pyx"), which issues service
 * tags vouching for requests made from this device. Exported from the plugin
 * library with C linkage so that C programs can call it. */
#ifndef KEST_SERVICETAG_PYXSERVICETAG_H
#define KEST_SERVICETAG_PYXSERVICETAG_H

#define PYX_EXPORT __attribute__((visibility("default")))

/* Local error codes stored in PyX_ServiceTag's error value; any other
 * non-zero code is the server's own. */
enum {
    PYX_ERROR_NULL_POINTER = 8193,      /* 0x2001: input, output or output length pointer is null */
    PYX_ERROR_BAD_INPUT_LENGTH = 8194,  /* 0x2002: input length negative or above PYX_MAX_INPUT_LENGTH */
    PYX_ERROR_NO_SOCKET = 8195,         /* 0x2003: the socket cannot be created */
    PYX_ERROR_SERVER_NOT_STARTED = 8196,/* 0x2004: server not reachable and cannot be started */
    PYX_ERROR_NO_REPLY = 8197,          /* 0x2005: no usable reply within PYX_REPLY_TIMEOUT_MS */
    PYX_ERROR_NOT_CONNECTED = 8198,     /* 0x2006: server started but the connection still fails */
    PYX_ERROR_OUTPUT_TOO_SMALL = 8199   /* 0x2007: the tag is larger than the output capacity */
};

enum {
    PYX_MAX_INPUT_LENGTH = 500,
    /* The longest a call waits at each step: for a server it started to
     * listen, for the server to accept the connection, to take the request
     * and to answer. A server that accepts
     * but never answers gives PYX_ERROR_NO_REPLY after this time. */
    PYX_REPLY_TIMEOUT_MS = 3000
};

#ifdef __cplusplus
extern "C" {
#endif

/* Sends inputLength bytes of input to the credential server and copies the
 * service tag it answers into output (at most outputCapacity bytes), setting
 * *outputLength. Starts the server when it is not running and stops it again
 * before returning. Returns 1 on success; 0 on failure with the code in
 * *error. Does nothing and returns 0 when *error is already non-zero. */
PYX_EXPORT int PyX_ServiceTag(const char *input, int inputLength, char *output, int *outputLength,
                              int outputCapacity, unsigned *error);

/* Starts /usr/sbin/pyxmngrlite-server as a child process, gives it 500 ms to
 * create its socket and returns its process id, or -1. */
PYX_EXPORT int launch_server(void);

#ifdef __cplusplus
}
#endif

#endif
