# The network identity and the operator's service endpoints, defined once.
#
# The identity values are fixed for the main network. The endpoints are cache
# settings: a release build keeps placeholder hosts under ".invalid" unless the
# packager sets them; the "localnet" profile points them at the loopback
# stand-ins under localnet/. Nothing at run time redirects them.
#
# Both reach the code through a generated header (zarnbuildconfig.h) and the
# localnet stand-ins through a generated JSON file (localnet/network.json in
# the build tree).

set(ZARN_NETTYPE "mainnet")
# The network name community peers exchange in their identity envelopes.
set(ZARN_PEER_NETWORK "zarn-htp-mainnet")
set(ZARN_RULES_VERSION 1)
set(ZARN_STAKING_HEIGHT 10000)
set(ZARN_GENESIS_HASH "8be49acfc71d48d1f84753eea058954fc8eb654879b00b50e4157df647a5f3b9")
set(ZARN_GENESIS_TRANSACTION "63e9d1df701d74239807bc32416ad16323094b6341c1d8d6b00e2372ff5a5509")
set(ZARN_GENESIS_AMOUNT 50000000000000)
set(ZARN_FOUNDER_MIGRATION "7594148ce84f662d9b4751f5d3273a2063fcbc1efb7e600d145435fcc6d5ef1d")
# The height of the block that holds the founder migration transaction.
set(ZARN_MIGRATION_HEIGHT 130)
set(ZARN_ADDRESS_PREFIX "Z")
# Standard main-network addresses (95 base58 characters). The localnet
# stand-in derives the same addresses from its fixed founder and altar seeds.
set(ZARN_FOUNDER_ADDRESS "Z9UqnbAtSz71qe7jyTwSdgcPv4RHrz28MD6R5UeggZN68Q1uZodnZhDH33S2posM4zdeQnxKvzPo6XMEwFQy87yGUDdfuRK")
set(ZARN_ALTAR_ADDRESS "ZGQ9uy8XaZ9E6GA4EQrkg12He6LHPKRcMfPjZfqdggKZBe1kniN4fQ7coTUHpQRCgPDqxRLg37Hqhhg9sF52jvGXFSF3FMQ")

# The release publisher's Ed25519 public key (64 hexadecimal digits) that
# node-update manifests must be signed with. The packager sets the real one;
# the all-zero default verifies nothing.
set(ZARN_NODE_SIGNING_KEY "0000000000000000000000000000000000000000000000000000000000000000"
    CACHE STRING "Ed25519 public key of the node release publisher (64 hexadecimal digits)")
# The localnet profile is its own node release publisher: a key made once per
# build tree (localnet/node-release-key, never committed) signs the manifests
# of the local release host. FORCE only while the value still follows the
# profile, so a packager's key survives and a release tree keeps the zero key.
set(_zarn_node_key_default "0000000000000000000000000000000000000000000000000000000000000000")
if(ZARN_PROFILE STREQUAL "localnet")
    find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)
    execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/localnet/zarn-node-release
            keygen ${CMAKE_BINARY_DIR}/localnet/node-release-key
        OUTPUT_VARIABLE _zarn_node_key_default OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
if("${ZARN_NODE_SIGNING_KEY}" STREQUAL "${_ZARN_NODE_SIGNING_KEY_PROFILE_DEFAULT}"
        OR ("${_ZARN_NODE_SIGNING_KEY_PROFILE_DEFAULT}" STREQUAL "" AND ZARN_NODE_SIGNING_KEY MATCHES "^0+$"))
    set(ZARN_NODE_SIGNING_KEY "${_zarn_node_key_default}" CACHE STRING "" FORCE)
endif()
set(_ZARN_NODE_SIGNING_KEY_PROFILE_DEFAULT "${_zarn_node_key_default}" CACHE INTERNAL "")
if(NOT ZARN_NODE_SIGNING_KEY MATCHES "^[0-9a-f]+$")
    message(FATAL_ERROR "ZARN_NODE_SIGNING_KEY must be 64 lowercase hexadecimal digits")
endif()
string(LENGTH "${ZARN_NODE_SIGNING_KEY}" _zarn_key_length)
if(NOT _zarn_key_length EQUAL 64)
    message(FATAL_ERROR "ZARN_NODE_SIGNING_KEY must be 64 lowercase hexadecimal digits")
endif()

set(ZARN_PROFILE "release" CACHE STRING "Endpoint profile: release (placeholders) or localnet (loopback stand-ins)")
set_property(CACHE ZARN_PROFILE PROPERTY STRINGS release localnet)

if(ZARN_PROFILE STREQUAL "localnet")
    set(_zarn_gateway "https://127.0.0.1:39443/zarn/mainnet/wallet-node.php")
    set(_zarn_peers "https://127.0.0.1:39443/zarn/mainnet/native-peer.php")
    set(_zarn_releases "https://127.0.0.1:39443/zarn/mainnet/")
    set(_zarn_inbox "https://127.0.0.1:39443/zarn/mainnet/payment-voice.php")
    set(_zarn_ca_file "${CMAKE_BINARY_DIR}/localnet/tls.pem")
    set(_zarn_node_manifest "https://127.0.0.1:39443/zarn/node/raw/main/node-updates/zarn-node-updates-v1.json")
    set(_zarn_node_releases "https://127.0.0.1:39443/zarn/node/releases/download/zarn-node-v%1/")
    set(_zarn_ads "https://127.0.0.1:39443/zarn/mainnet/ads-campaigns.json")
    set(_zarn_chat "https://127.0.0.1:39443/zarn/mainnet/vozerarudo.php")
elseif(ZARN_PROFILE STREQUAL "release")
    set(_zarn_gateway "https://gateway.zarn.invalid/zarn/mainnet/wallet-node.php")
    set(_zarn_peers "https://peers.zarn.invalid/zarn/mainnet/native-peer.php")
    set(_zarn_releases "https://releases.zarn.invalid/zarn/mainnet/")
    set(_zarn_inbox "https://services.zarn.invalid/zarn/mainnet/payment-voice.php")
    set(_zarn_ca_file "")
    # GitHub owner names cannot hold a dot: the placeholder owner never exists.
    set(_zarn_node_manifest "https://raw.githubusercontent.com/zarn.invalid/zarn-node/main/node-updates/zarn-node-updates-v1.json")
    set(_zarn_node_releases "https://github.com/zarn.invalid/zarn-node/releases/download/zarn-node-v%1/")
    set(_zarn_ads "https://ads.zarn.invalid/zarn/mainnet/ads-campaigns.json")
    set(_zarn_chat "https://chat.zarn.invalid/zarn/mainnet/vozerarudo.php")
else()
    message(FATAL_ERROR "ZARN_PROFILE must be release or localnet, not ${ZARN_PROFILE}")
endif()

# FORCE only while the value still follows the profile, so a packager's own
# value survives a reconfigure but a profile switch updates the defaults.
foreach(_setting GATEWAY_URL PEERS_URL RELEASE_URL INBOX_URL ADS_URL CHAT_URL EXTRA_CA_FILE NODE_MANIFEST_URL NODE_RELEASE_BASE)
    if(_setting STREQUAL "NODE_MANIFEST_URL")
        set(_default "${_zarn_node_manifest}")
    elseif(_setting STREQUAL "NODE_RELEASE_BASE")
        set(_default "${_zarn_node_releases}")
    elseif(_setting STREQUAL "GATEWAY_URL")
        set(_default "${_zarn_gateway}")
    elseif(_setting STREQUAL "PEERS_URL")
        set(_default "${_zarn_peers}")
    elseif(_setting STREQUAL "RELEASE_URL")
        set(_default "${_zarn_releases}")
    elseif(_setting STREQUAL "INBOX_URL")
        set(_default "${_zarn_inbox}")
    elseif(_setting STREQUAL "ADS_URL")
        set(_default "${_zarn_ads}")
    elseif(_setting STREQUAL "CHAT_URL")
        set(_default "${_zarn_chat}")
    else()
        set(_default "${_zarn_ca_file}")
    endif()
    if(NOT DEFINED ZARN_${_setting} OR "${ZARN_${_setting}}" STREQUAL "${_ZARN_${_setting}_PROFILE_DEFAULT}")
        set(ZARN_${_setting} "${_default}" CACHE STRING "" FORCE)
    endif()
    set(_ZARN_${_setting}_PROFILE_DEFAULT "${_default}" CACHE INTERNAL "")
endforeach()
set_property(CACHE ZARN_GATEWAY_URL PROPERTY HELPSTRING "The operator's wallet-node gateway (HTTPS, path /zarn/mainnet/wallet-node.php)")
set_property(CACHE ZARN_PEERS_URL PROPERTY HELPSTRING "The operator's community-peer endpoint (HTTPS, path /zarn/mainnet/native-peer.php)")
set_property(CACHE ZARN_RELEASE_URL PROPERTY HELPSTRING "The operator's release page (HTTPS, path /zarn/mainnet/); its host also serves the downloads")
set_property(CACHE ZARN_INBOX_URL PROPERTY HELPSTRING "The operator's inbox service for payment attachments (HTTPS, path /zarn/mainnet/payment-voice.php)")
set_property(CACHE ZARN_EXTRA_CA_FILE PROPERTY HELPSTRING "A PEM certificate trusted besides the system's (localnet only)")
set_property(CACHE ZARN_ADS_URL PROPERTY HELPSTRING "The operator's ad campaign catalog (HTTPS, path /zarn/mainnet/ads-campaigns.json)")
set_property(CACHE ZARN_CHAT_URL PROPERTY HELPSTRING "The operator's chat service (HTTPS, path /zarn/mainnet/vozerarudo.php)")
set_property(CACHE ZARN_NODE_MANIFEST_URL PROPERTY HELPSTRING "The signed node-update manifest (ends in main/node-updates/zarn-node-updates-v1.json)")
set_property(CACHE ZARN_NODE_RELEASE_BASE PROPERTY HELPSTRING "Base of the node release downloads (ends in releases/download/zarn-node-v%1/, %1 the version)")
if(NOT ZARN_NODE_MANIFEST_URL MATCHES "^https://[^?#]+/main/node-updates/zarn-node-updates-v1\\.json$"
        OR NOT ZARN_NODE_RELEASE_BASE MATCHES "^https://[^?#]+/releases/download/zarn-node-v%1/$")
    message(FATAL_ERROR "ZARN_NODE_MANIFEST_URL and ZARN_NODE_RELEASE_BASE must be HTTPS URLs ending in "
        "main/node-updates/zarn-node-updates-v1.json and releases/download/zarn-node-v%1/")
endif()

# The download links are built on the release page's origin, so the page is
# read over HTTPS only.
if(NOT ZARN_RELEASE_URL MATCHES "^https://[^/?#@]+/zarn/mainnet/$")
    message(FATAL_ERROR "ZARN_RELEASE_URL must be https://<host>/zarn/mainnet/, not ${ZARN_RELEASE_URL}")
endif()

# The mining pool host, an IPv4 address in dotted form; the pool ports are
# fixed (43433 plus the algorithm). The localnet profile uses the loopback
# stand-in (localnet/zarn-pool); a release build leaves it empty, so that no
# session connects anywhere, unless the packager sets it.
if(ZARN_PROFILE STREQUAL "localnet")
    set(_zarn_pool_host "127.0.0.1")
else()
    set(_zarn_pool_host "")
endif()
if(NOT DEFINED ZARN_POOL_HOST OR "${ZARN_POOL_HOST}" STREQUAL "${_ZARN_POOL_HOST_PROFILE_DEFAULT}")
    set(ZARN_POOL_HOST "${_zarn_pool_host}" CACHE STRING "" FORCE)
endif()
set(_ZARN_POOL_HOST_PROFILE_DEFAULT "${_zarn_pool_host}" CACHE INTERNAL "")
set_property(CACHE ZARN_POOL_HOST PROPERTY HELPSTRING "The mining pool's IPv4 address (dotted form; empty: no pool)")
# CMake's regular expressions have no counted repetition: one octet, four times.
set(_zarn_octet "(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])")
if(NOT ZARN_POOL_HOST STREQUAL ""
   AND NOT ZARN_POOL_HOST MATCHES "^${_zarn_octet}\\.${_zarn_octet}\\.${_zarn_octet}\\.${_zarn_octet}$")
    message(FATAL_ERROR "ZARN_POOL_HOST must be an IPv4 address in dotted form, not ${ZARN_POOL_HOST}")
endif()

# Attachments are sealed end to end, but the signed requests still travel
# over HTTPS only.
if(NOT ZARN_INBOX_URL MATCHES "^https://[^/?#@]+/zarn/mainnet/payment-voice\\.php$")
    message(FATAL_ERROR "ZARN_INBOX_URL must be https://<host>/zarn/mainnet/payment-voice.php, not ${ZARN_INBOX_URL}")
endif()

# The catalog and the chat are read over HTTPS only, on their fixed paths.
if(NOT ZARN_ADS_URL MATCHES "^https://[^/?#@]+/zarn/mainnet/ads-campaigns\\.json$")
    message(FATAL_ERROR "ZARN_ADS_URL must be https://<host>/zarn/mainnet/ads-campaigns.json, not ${ZARN_ADS_URL}")
endif()
if(NOT ZARN_CHAT_URL MATCHES "^https://[^/?#@]+/zarn/mainnet/vozerarudo\\.php$")
    message(FATAL_ERROR "ZARN_CHAT_URL must be https://<host>/zarn/mainnet/vozerarudo.php, not ${ZARN_CHAT_URL}")
endif()

configure_file(${CMAKE_SOURCE_DIR}/cmake/zarnbuildconfig.h.in ${CMAKE_BINARY_DIR}/generated/zarnbuildconfig.h @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/cmake/network.json.in ${CMAKE_BINARY_DIR}/localnet/network.json @ONLY)
