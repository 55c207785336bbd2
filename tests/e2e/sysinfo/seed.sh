#!/bin/sh
# Seeds every source of getsysinfo's seven sections in the simulated Kiv,
# with kivctl alone. KIVCTL names the program (default: kivctl on PATH),
# KIVSIM_STATE the state directory.
#
#   seed.sh          the report of a lab server
#   seed.sh long     the same with names of the longest the Kiv holds, so
#                    that the report is longer than 4 KiB
set -eu
KIVCTL=${KIVCTL:-kivctl}
VARIANT=${1:-}

k() { "$KIVCTL" "$@"; }

# The text's bytes as hex digits.
hex() { printf '%s' "$1" | od -An -tx1 -v | tr -d ' \n'; }
# N zero bytes as hex digits.
zeros() { n=$1; z=; while [ "$n" -gt 0 ]; do z="${z}00"; n=$((n - 1)); done; printf '%s' "$z"; }
# The text padded with zeros to N bytes.
padded() { h=$(hex "$1"); printf '%s%s' "$h" "$(zeros $(($2 - ${#h} / 2)))"; }
# TEXT repeated up to N characters.
long() { t=; while [ ${#t} -lt "$2" ]; do t="$t$1"; done; printf '%s' "$t" | cut -c1-"$2"; }

# A string System Info parameter (its number in decimal): set 0 holds the
# set number, the encoding (ASCII), the length and the first 14
# characters, sets 1 to 15 their number and the next 16 each.
strparam() {
    param=$1 text=$2
    k state set "ipmi/sysinfo.$param.0.0" "0000$(printf '%02x' ${#text})$(padded "$(printf '%s' "$text" | cut -c1-14)" 14)"
    set=1 at=15
    while [ "$at" -le ${#text} ]; do
        k state set "ipmi/sysinfo.$param.$set.0" "$(printf '%02x' $set)$(padded "$(printf '%s' "$text" | cut -c$at-$((at + 15)))" 16)"
        set=$((set + 1)) at=$((at + 16))
    done
}

if [ "$VARIANT" = long ]; then
    KIVNAME=$(long kivlab 63)
    DOMAIN=$(long lab.example. 254)
    HOST=$(long host7.lab.example. 254)
    OS=$(long Linux-6.1-server- 254)
    MODEL=$(long LabServer-R740- 254)
else
    KIVNAME=kiv-lab7
    DOMAIN=lab.example
    HOST=host7.lab.example
    OS="Debian GNU/Linux 12"
    MODEL="LabServer R740"
fi

# The Kiv type whose System Information shows the BMC firmware version.
k type 0x07

# KIV Information: the controller (0x0F), its firmware (0x10), its clock
# (the SEL time: 2025-03-14 15:09:26 UTC) and the NIC's MAC address.
k extcfg 0x0F 0 name=KIV "description=Integrated management controller" "productInfo=Kiv 6 controller" \
    hardwareVersion=X02
k extcfg 0x10 0 version=2.10 build=15.04.01 "lastUpdate=Fri Mar 14 15:09:26 2025"
k sel time 1741964966
k state set ipmi/lan.1.5.0 001a2b3c4d01

# Common settings and the IPv4 DNS servers (0x06).
k extcfg 0x06 0 dhcpEnabled=0 server1=c0000235 server2=c0000236 registerEnabled=1 "kivName=$KIVNAME" \
    domainNameDhcp=0 "domainName=$DOMAIN"

# IPv4: address, mask, gateway, a static source.
k state set ipmi/lan.1.3.0 c0000207
k state set ipmi/lan.1.6.0 ffffff00
k state set ipmi/lan.1.12.0 c0000201
k state set ipmi/lan.1.4.0 01

# IPv6 with all 15 addresses: address 1, the link-local address and the
# extended addresses 2 to 15 (their prefix lengths 65 to 78; extended
# address 2's and the link-local's in the block).
set -- enabled=1 address=2001:db8::5 gateway=2001:db8::1 prefixLen=64 autoConfig=0 linkLocal=fe80::5 \
    ext2=2001:db8:2::2 autoDns=0 dns1=2001:db8::53 dns2=2001:db8::54 block=00424000000000000000000000000000
for n in 3 4 5 6 7 8 9 10 11 12 13 14 15; do
    if [ "$VARIANT" = long ]; then
        set -- "$@" "ext${n}Prefix=$((64 + n))" "ext$n=2001:0db8:abcd:$(printf '%04x' $n):1234:5678:9abc:def0"
    else
        set -- "$@" "ext${n}Prefix=$((64 + n))" "ext$n=2001:db8:$n::$n"
    fi
done
k extcfg 0x20 0 "$@"

# System Information: model, BIOS, host and OS names (string parameters),
# service tag, revision, the FRU's maker, BMC firmware 2.31, power on.
strparam 209 "$MODEL"
strparam 1 "2.4.7"
strparam 2 "$HOST"
strparam 4 "$OS"
k state set ipmi/sysinfo.197.0.0 "07$(hex ABC1234)"
k state set ipmi/sysinfo.244.0.0 02
k state set ipmi/fru.0.product "010200c84c61624d616b6572c10000000000"
k state set ipmi/bmc.deviceid 200102310200112200000100000000
k state set ipmi/chassis.status 01000000

# Watchdog: power cycle, initial 120 s, 90 s left (100 ms units).
k state set ipmi/bmc.watchdog 04030000b0048403

# Embedded NICs: NIC 1 LAN and iSCSI, NIC 2 LAN (flags, port, MAC).
k state set ipmi/oem.maclist 0000001a2b3c4d5e1000001a2b3c4d5f0001001a2b3c4d60
