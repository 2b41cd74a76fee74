// The product's public chat room: a build setting beside the API origin, put in by the page build
// (the host's CMake setting PEMRA_CHAT_ROOM_URL).
declare const __PEMRA_CHAT_ROOM_URL__: string;

export const chatRoomUrl: string = __PEMRA_CHAT_ROOM_URL__;
