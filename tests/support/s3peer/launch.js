// Object-storage test peer: an S3-compatible server on 127.0.0.1 at a free port, checking V4 signatures.
// usage: node launch.js DIR BUCKET  (key pair from S3PEER_KEY_ID / S3PEER_SECRET; prints "port N" once listening)
'use strict'
const S3rver = require('@20minutes/s3rver')
const { DUMMY_ACCOUNT } = require('@20minutes/s3rver/lib/models/account')

const [directory, bucket] = process.argv.slice(2)
if (!directory || !bucket) {
  console.error('usage: node launch.js DIR BUCKET')
  process.exit(2)
}
if (process.env.S3PEER_KEY_ID && process.env.S3PEER_SECRET) {
  DUMMY_ACCOUNT.createKeyPair(process.env.S3PEER_KEY_ID, process.env.S3PEER_SECRET)
}
const server = new S3rver({
  address: '127.0.0.1',
  port: 0,
  silent: true,
  directory,
  vhostBuckets: false,
  configureBuckets: [{ name: bucket }],
})
server.run().then(
  (addr) => console.log(`port ${addr.port}`),
  (err) => {
    console.error(`s3peer: ${err.message}`)
    process.exit(1)
  }
)
process.on('SIGTERM', () => server.close().finally(() => process.exit(0)))
